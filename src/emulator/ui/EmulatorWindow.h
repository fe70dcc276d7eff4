#pragma once
// What both emulator windows are: a top-level window owned by the main window and deleted when
// closed (Escape closes it too), kept within the screen, the LED panel above the button panel,
// and the frame loop: a precise timer whose ticks run the engine by elapsed time (FramePacer),
// never a busy wait; while the window is hidden or minimised the engine runs on and nothing is
// drawn. The engine itself and what the buttons do belong to the concrete window. UI thread
// only.

#include <QTimer>
#include <QWidget>

#include "emulator/EmulatorRow8.h"
#include "emulator/FramePacer.h"
#include "emulator/LedLayout.h"
#include "emulator/ui/EmulatorPanel.h"

namespace ornivel {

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
    LedMatrixView* View() { return panel_.view; }

Q_SIGNALS:
    // After every tick of the frame loop: the frames run and whether a picture was drawn.
    void Ticked(int frames, bool drawn);

protected:
    EmulatorWindow(QWidget* owner, int frameMilliseconds, const QString& comboName);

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
    // Sizes the window for columns x rows LEDs at the chosen zoom, lowered as far as needed to
    // keep the window on the screen's available area, and moves it inside that area; the size
    // combo shows the zoom in force. Returns the scale to lay the LEDs out with.
    LedScale FitToScreen(LedBoard board, int columns, int rows, bool fixedSize);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    EmulatorPanel panel_;
    FramePacer pacer_;

private:
    void ZoomChanged(int index);
    // Whether a picture can be seen: shown and not minimised.
    bool Showing() const;

    QTimer frameTimer_;
    int zoom_ = 0;
    bool pictureStale_ = false;    // a picture was drawn while the window could not be seen
    bool fittedWithFrame_ = false; // sized again once shown, its frame known
};

} // namespace ornivel
