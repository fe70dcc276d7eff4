#pragma once
// The dialogs the main window uses for the whole run, made before it (while the splash shows):
// the port settings, the add/setup dialog, the board chooser, the progress and about windows.
// UI thread only.

#include <memory>

class QWidget;

namespace ornivel {

class SerialPortList;
class TAboutForm;
class TAddTabloForm;
class TPortShowForm;
class TProgressForm;
class TSPort;
struct MainFormSetup;

struct MainFormDialogs {
    // ports: the system's serial ports, for the port lists of the two dialogs that have one.
    explicit MainFormDialogs(const SerialPortList& ports);
    ~MainFormDialogs();

    // Points the setup at the dialogs.
    void Lend(MainFormSetup& setup) const;
    // Hands the dialogs to the window: it owns them from now on, and they stand over it.
    void GiveTo(QWidget& window);

    std::unique_ptr<TSPort> portSettings;
    std::unique_ptr<TAddTabloForm> addTablo;
    std::unique_ptr<TPortShowForm> portChooser;
    std::unique_ptr<TProgressForm> progress;
    std::unique_ptr<TAboutForm> about;
};

} // namespace ornivel
