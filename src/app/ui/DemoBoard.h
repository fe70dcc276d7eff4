#pragma once
// Demo mode: a simulated board inside the program, on a free loopback port, with a temporary
// profile that holds one board reaching it (a running string 16 dots high, 128 wide), and a
// panel that shows every frame the board receives: what it tells the board (the message as
// tagged text, the brightness, the clock), then its bytes. UI thread only.

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace ornivel {

class SimulatedBoard;

class DemoBoard {
public:
    DemoBoard();
    ~DemoBoard();

    // Starts the board and writes the profile; throws std::runtime_error when it cannot.
    void Start();
    QString ProfileDir() const { return dir_.path(); }
    // The panel listing what the board receives. Whoever takes it into a window owns it then.
    QPlainTextEdit* Log() const { return log_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<SimulatedBoard> board_;
    QPointer<QPlainTextEdit> log_; // deleted here only while no window has taken it
};

} // namespace ornivel
