#pragma once
// The dialogs the main window uses for the whole run, made before it (while the splash shows):
// the port settings, the add/setup dialog, the board chooser, the progress and about windows.
// UI thread only.

#include <memory>

class QWidget;

namespace ornivel {

class SerialPortList;
class AboutDialog;
class BoardDialog;
class BoardChooserDialog;
class ProgressDialog;
class PortSettingsDialog;
struct MainWindowSetup;

struct MainWindowDialogs {
    // ports: the system's serial ports, for the port lists of the two dialogs that have one.
    explicit MainWindowDialogs(const SerialPortList& ports);
    ~MainWindowDialogs();

    // Points the setup at the dialogs.
    void Lend(MainWindowSetup& setup) const;
    // Hands the dialogs to the window: it owns them from now on, and they stand over it.
    void GiveTo(QWidget& window);

    std::unique_ptr<PortSettingsDialog> portSettings;
    std::unique_ptr<BoardDialog> addBoard;
    std::unique_ptr<BoardChooserDialog> portChooser;
    std::unique_ptr<ProgressDialog> progress;
    std::unique_ptr<AboutDialog> about;
};

} // namespace ornivel
