#pragma once
// What both emulator windows are: a top-level window owned by the main window and deleted when
// closed (Escape closes it too), opened beside the main window and kept within the screen, the
// LED panel above the button panel, one window for one board and message (a second opening of
// the same brings the open window forward),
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
#include "messages/Message.h"

namespace ornivel {

// What a window was opened to show: the board's type, its lines, its width in dots and the
// message.
struct EmulatorShows {
    int type = 0;
    int lines = 1;
    int width = 0;
    Message message;
    friend bool operator==(const EmulatorShows&, const EmulatorShows&) = default;
};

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
    EmulatorWindow(QWidget* owner, int frameMilliseconds, const QString& comboName,
                   EmulatorShows shows);

    // The open window of class W of owner that shows the same, brought forward (restored when
    // minimised, raised and made active); null when there is none.
    template <class W>
    static W* BringForwardSame(QWidget* owner, const EmulatorShows& shows) {
        if (!owner)
            return nullptr;
        for (W* window : owner->findChildren<W*>(Qt::FindDirectChildrenOnly)) {
            if (window->isVisible() && window->shows_ == shows) {
                window->BringForward();
                return window;
            }
        }
        return nullptr;
    }
    // Moves the sized window beside its owner's window (PlaceBeside), on the owner's screen;
    // without an owner, to the top-left corner of the screen's available area.
    void PlaceBesideOwner();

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
    void BringForward();
    void ZoomChanged(int index);
    // Whether a picture can be seen: shown and not minimised.
    bool Showing() const;

    const EmulatorShows shows_;
    QTimer frameTimer_;
    int zoom_ = 0;
    bool pictureStale_ = false;    // a picture was drawn while the window could not be seen
    bool fittedWithFrame_ = false; // sized again once shown, its frame known
};

} // namespace ornivel
