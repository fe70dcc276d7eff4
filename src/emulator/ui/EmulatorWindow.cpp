/*
 * Runs the frame loop, the sizing and the visibility handling that the emulator windows share. A
 * timer tick asks the pacer how many frames are due, runs them through the derived class, and
 * shows at most one picture; one drawn out of sight is marked stale and shown when the window can
 * be seen again. Sizing goes from ApplyZoom of the derived class back into FitToScreen.
 */
#include "emulator/ui/EmulatorWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

#include "emulator/EmulatorOpening.h"
#include "emulator/LedLayout.h"
#include "emulator/ui/LedMatrixView.h"

namespace ornivel {

EmulatorWindow::EmulatorWindow(QWidget* owner, int frameMilliseconds, const QString& comboName,
                               EmulatorShows shows)
    : QWidget(owner, Qt::Window)
    , panel_(MakeEmulatorPanel(this, comboName))
    , pacer_(std::int64_t(frameMilliseconds) * 1'000'000)
    , shows_(std::move(shows))
    , zoom_(kDefaultZoom) {
    setAttribute(Qt::WA_DeleteOnClose);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(frameMilliseconds);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { Tick(SteadyNowNs()); });
    // Connected after the panel has chosen its default zoom, so that choice cannot call the pure
    // virtual ApplyZoom while the derived part does not exist yet.
    connect(panel_.zoom, &QComboBox::currentIndexChanged, this, &EmulatorWindow::ZoomChanged);
}

Clock EmulatorWindow::OrSystemClock(Clock clock) {
    if (clock)
        return clock;
    return [] { return QDateTime::currentDateTime(); };
}

void EmulatorWindow::StartFrames() {
    // The pacer gets the present time before the timer starts, so the frames are counted from here
    // and not from before a pause.
    pacer_.Start(SteadyNowNs());
    frameTimer_.start();
}

void EmulatorWindow::StopFrames() {
    frameTimer_.stop();
}

void EmulatorWindow::Tick(long long nowNs) {
    if (!FramesRunning())
        return;
    // May be 0 when the tick came early; then no frame runs, but Ticked is still emitted.
    const int due = pacer_.Due(nowNs);
    const bool drawn = RunFrames(due);
    if (drawn)
        Drawn();
    Q_EMIT Ticked(due, drawn);
}

bool EmulatorWindow::RunFrames(int frames) {
    bool drawn = false;
    // RunFrame stands left of ||, since the other order would skip the remaining frames once one
    // had drawn. With 3 frames due the engine advances by 3 and the view gets just the last
    // picture.
    for (int i = 0; i < frames; ++i)
        drawn = RunFrame() || drawn;
    if (drawn && Showing())
        ShowPicture();
    else if (drawn)
        pictureStale_ = true;
    return drawn;
}

bool EmulatorWindow::Showing() const {
    return isVisible() && !isMinimized();
}

LedScale EmulatorWindow::FitToScreen(LedBoard board, int columns, int rows, bool fixedSize) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    // The frame is known once the window has been shown; before that it counts as nothing.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const int buttons = panel_.buttons->minimumSizeHint().width();
    const LedScale scale = FitScale(board, zoom_, columns, rows, area.size() - frame, buttons);
    if (scale.zoom != zoom_) {
        zoom_ = scale.zoom;
        // Without the blocker, setting the index would call ZoomChanged and so re-enter this
        // method through ApplyZoom.
        const QSignalBlocker quiet(panel_.zoom);
        panel_.zoom->setCurrentIndex(zoom_ - 1);
    }
    const QSize client = ClientSize(scale, columns, rows, buttons);
    if (fixedSize)
        setFixedSize(client);
    else
        resize(client);
    QRect placed(pos(), client + frame);
    // Right and bottom come first so that left and top win when the window is too large. On an
    // area from x 0 to 999, a window 1200 wide at x 50 is moved to -200, then back to 0.
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    if (placed.topLeft() != pos())
        move(placed.topLeft());
    return scale;
}

void EmulatorWindow::PlaceBesideOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(owner ? PlaceBeside(owner->frameGeometry(), frameGeometry().size(), area)
               : area.topLeft());
}

void EmulatorWindow::BringForward() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void EmulatorWindow::closeEvent(QCloseEvent* event) {
    // WA_DeleteOnClose deletes the window later, from the event loop, so the timer is stopped now
    // to keep ticks from arriving in between.
    StopFrames();
    QWidget::closeEvent(event);
}

void EmulatorWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Refits on the first showing only; later ones keep the size and just catch up on a stale picture.
void EmulatorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!fittedWithFrame_) {
        // Now the window frame counts against the screen too.
        fittedWithFrame_ = true;
        ApplyZoom();
    }
    if (pictureStale_ && Showing()) {
        pictureStale_ = false;
        ShowPicture();
    }
}

void EmulatorWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Restoring a minimised window can arrive as a state change without a show event, so the stale
    // picture is handled here too.
    if (event->type() == QEvent::WindowStateChange && pictureStale_ && Showing()) {
        pictureStale_ = false;
        ShowPicture();
    }
}

void EmulatorWindow::ZoomChanged(int index) {
    zoom_ = index + 1;
    ApplyZoom();
}

} // namespace ornivel
