#pragma once
// Demo mode: a simulated board inside the program, on a free loopback port, with a temporary
// profile that holds one board reaching it (a running string 16 dots high, 128 wide), and a
// small window that shows every frame the board receives. UI thread only.

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QPlainTextEdit;

namespace ornivel {

class SimulatedBoard;

class DemoBoard {
public:
    DemoBoard();
    ~DemoBoard();

    // Starts the board and writes the profile; throws std::runtime_error when it cannot.
    void Start();
    QString ProfileDir() const { return dir_.path(); }
    // The window listing what the board receives.
    QPlainTextEdit* Log() const { return log_.get(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<SimulatedBoard> board_;
    std::unique_ptr<QPlainTextEdit> log_;
};

} // namespace ornivel
