/*
 * Builds the dialogs up front, lends their raw pointers to MainFormSetup, then passes ownership to
 * the main window. Lend must come before GiveTo, whose releases leave the pointers null.
 */
#include "app/ui/MainFormDialogs.h"

#include <initializer_list>

#include "app/ui/Aboutfrm.h"
#include "app/ui/Mainfrm.h"
#include "app/ui/Progressfrm.h"
#include "link/ui/SPortfrm.h"
#include "registry/SerialPortList.h"
#include "registry/ui/Addtablofrm.h"
#include "registry/ui/Portshowfrm.h"

namespace ornivel {

// The lambda keeps a reference, so the port list must outlive the settings dialog.
MainFormDialogs::MainFormDialogs(const SerialPortList& ports)
    : portSettings(std::make_unique<TSPort>([&ports] { return PortNames(ports); }))
    , addTablo(std::make_unique<TAddTabloForm>(ports))
    , portChooser(std::make_unique<TPortShowForm>())
    , progress(std::make_unique<TProgressForm>())
    , about(std::make_unique<TAboutForm>()) {}

MainFormDialogs::~MainFormDialogs() = default;

void MainFormDialogs::Lend(MainFormSetup& setup) const {
    setup.portSettings = portSettings.get();
    setup.addTabloForm = addTablo.get();
    setup.portChooser = portChooser.get();
    setup.progressForm = progress.get();
    setup.aboutForm = about.get();
}

void MainFormDialogs::GiveTo(QWidget& window) {
    // setParent without flags would turn a dialog into a plain child inside the window; passing
    // its own flags keeps it top-level.
    for (QWidget* dialog : std::initializer_list<QWidget*>{portSettings.release(),
                                                           addTablo.release(), progress.release(),
                                                           portChooser.release(), about.release()})
        dialog->setParent(&window, dialog->windowFlags());
}

} // namespace ornivel
