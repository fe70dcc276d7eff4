/*
 * Creates the dialogs without a parent, lends their addresses to the window's setup, then passes
 * ownership to the window; Lend must come before GiveTo, which leaves the pointers here null.
 */
#include "app/ui/MainWindowDialogs.h"

#include <initializer_list>

#include "app/ui/AboutDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgressDialog.h"
#include "link/ui/PortSettingsDialog.h"
#include "registry/SerialPortList.h"
#include "registry/ui/BoardChooserDialog.h"
#include "registry/ui/BoardDialog.h"

namespace ornivel {

// The lambda holds ports by reference, so the list must outlive the port settings dialog, even
// after GiveTo.
MainWindowDialogs::MainWindowDialogs(const SerialPortList& ports)
    : portSettings(std::make_unique<PortSettingsDialog>([&ports] { return PortNames(ports); }))
    , addBoard(std::make_unique<BoardDialog>(ports))
    , portChooser(std::make_unique<BoardChooserDialog>())
    , progress(std::make_unique<ProgressDialog>())
    , about(std::make_unique<AboutDialog>()) {}

// Defined here because unique_ptr needs the complete dialog types to delete them.
MainWindowDialogs::~MainWindowDialogs() = default;

void MainWindowDialogs::Lend(MainWindowSetup& setup) const {
    setup.portSettings = portSettings.get();
    setup.boardDialog = addBoard.get();
    setup.portChooser = portChooser.get();
    setup.progressForm = progress.get();
    setup.aboutForm = about.get();
}

// Passing the flags again keeps each dialog a separate window; setParent with only a parent would
// embed it. Lent pointers stay valid, as release deletes nothing.
void MainWindowDialogs::GiveTo(QWidget& window) {
    for (QWidget* dialog : std::initializer_list<QWidget*>{portSettings.release(),
                                                           addBoard.release(), progress.release(),
                                                           portChooser.release(), about.release()})
        dialog->setParent(&window, dialog->windowFlags());
}

} // namespace ornivel
