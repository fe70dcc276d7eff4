#pragma once
// What both emulator windows are: a top-level window owned by the main window and deleted when
// closed, the LED panel above the button panel, and the frame loop: a precise timer whose ticks
// run the engine by elapsed time (FramePacer), never a busy wait. The engine itself and what
// the buttons do belong to the concrete window. UI thread only.

#include <QTimer>
#include <QWidget>

#include "emulator/EmulatorPanel.h"
#include "emulator/Emuthread.h"
#include "emulator/FramePacer.h"

namespace ornivel::emulator {

class EmulatorWindow : public QWidget {
    Q_OBJECT
public:
    int Zoom() const { return zoom_; }
    // The frame loop is installed (its timer runs).
    bool FramesRunning() const { return frameTimer_.isActive(); }
    // One tick of the frame loop at steady time nowNs: runs the frames that have fallen due.
    // Does nothing while the frame loop is not installed.
    void Tick(long long nowNs);
    // Runs `frames` passes of the engine and shows the picture if one was drawn; true if so.
    bool RunFrames(int frames);
    const LedMatrixView* View() const { return panel_.view; }
    LedMatrixView* View() { return panel_.view; }

signals:
    // After every tick of the frame loop: the frames run and whether a picture was drawn.
    void Ticked(int frames, bool drawn);

protected:
    EmulatorWindow(QWidget* owner, int frameMilliseconds, const QString& comboName);

    // False, with the error box shown over `owner`, when no OpenGL context can be made.
    static bool OpenGlUsable(QWidget* owner);
    // The given clock, or the system clock when it is empty.
    static Clock OrSystemClock(Clock clock);

    void StartFrames();
    void StopFrames();

    // One pass of the engine; true when it drew a new picture.
    virtual bool RunFrame() = 0;
    // Puts the engine's picture into the view.
    virtual void ShowPicture() = 0;
    // The zoom changed: lay the LEDs out and size the window again.
    virtual void ApplyZoom() = 0;
    // A tick drew a picture (after ShowPicture).
    virtual void Drawn() {}
    void closeEvent(QCloseEvent* event) override;

    EmulatorPanel panel_;
    FramePacer pacer_;

private:
    void ComboBox1Change(int index);

    QTimer frameTimer_;
    int zoom_ = 0;
};

} // namespace ornivel::emulator
