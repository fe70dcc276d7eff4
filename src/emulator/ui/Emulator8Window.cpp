/*
 * Opens and drives the window of a board 8 dots high. The frame loop is installed once the window
 * is shown and stays so until it closes: the start button acts on the run, so ticks go on over
 * frozen rows. Each due frame passes through RunFrame to the run, and a new picture goes to the
 * view and may refresh the caption.
 */
#include "emulator/ui/Emulator8Window.h"

#include <QPushButton>

#include "emulator/BoardPlayer.h"
#include "emulator/LedLayout.h"
#include "emulator/RowImage.h"
#include "emulator/ui/LedMatrixView.h"
#include "messages/BoardKinds.h"

namespace ornivel {

Emulator8Window* Emulator8Window::Open(QWidget* owner, int type, int countString, int width,
                                       const Message& message, Clock clock) {
    // Settled before the comparison so that equal boards match: a type other than the text screen
    // becomes a running string of one line, so countString 5 and 1 find the same open window.
    const int boardType = type == kTextScreen ? kTextScreen : kRunningString;
    EmulatorShows shows{boardType, boardType == kTextScreen ? countString : 1, width, message};
    if (auto* open = BringForwardSame<Emulator8Window>(owner, shows))
        return open;
    auto* window = new Emulator8Window(owner, std::move(shows), OrSystemClock(std::move(clock)));
    window->PlaceBesideOwner();
    window->show();
    window->StartFrames();
    return window;
}

Emulator8Window::Emulator8Window(QWidget* owner, EmulatorShows shows, Clock clock)
    : EmulatorWindow(owner, EmulatorRun8::kFrameMilliseconds, QStringLiteral("ZoomCombo"), shows) {
    // shows was copied into the base, not moved, so its fields can still be read here.
    run_ = StartRun8(shows.message, shows.type, shows.lines, shows.width, std::move(clock));
    setWindowTitle(EmulatorCaption8(shows.width, shows.type, run_->RowCount()));
    connect(panel_.start, &QPushButton::clicked, this, &Emulator8Window::StartOrStop);
    connect(panel_.reset, &QPushButton::clicked, this, &Emulator8Window::Restart);
    UpdateSize();
    ShowPicture();
}

void Emulator8Window::StartOrStop() {
    if (ToggleStartButton(panel_.start))
        run_->Start();
    else
        run_->Stop();
}

void Emulator8Window::Restart() {
    // No picture is pushed here: the loop keeps ticking, and the next frame that reports a drawing
    // updates the view.
    run_->Reset();
}

void Emulator8Window::UpdateSize() {
    const int width = run_->Width();
    const int rows = run_->RowCount();
    const LedScale scale = FitToScreen(LedBoard::Rows8, width, RowImage::kRows * rows, true);
    LayOutLeds(*panel_.view, LedBoard::Rows8, width, RowImage::kRows * rows, scale);
}

bool Emulator8Window::RunFrame() {
    return run_->Frame();
}

void Emulator8Window::ShowPicture() {
    panel_.view->SetPicture(run_->Picture().lit);
}

void Emulator8Window::ApplyZoom() {
    UpdateSize();
}

// Frames are paced by the timer, not by the display's refresh, so the caption shows the
// measured frame time.
void Emulator8Window::Drawn() {
    if (const auto seconds = pacer_.TakeMeanTickInterval())
        setWindowTitle(FrameTimeCaption(*seconds));
}

} // namespace ornivel
