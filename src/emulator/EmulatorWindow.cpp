/*
 * Turns timer ticks into engine passes and screen updates for a concrete emulator window. Each
 * tick asks the pacer how many frames are due, runs that many through the virtual RunFrame(),
 * shows the result at most once, and then reports the tick. StartFrames() restarts the pacer's
 * schedule before the timer, so time spent stopped is not caught up.
 */
#include "emulator/EmulatorWindow.h"

#include <QCloseEvent>
#include <QComboBox>

#include "emulator/LedLayout.h"
#include "emulator/LedMatrixView.h"

namespace ornivel::emulator {

EmulatorWindow::EmulatorWindow(QWidget* owner, int frameMilliseconds, const QString& comboName)
    : QWidget(owner, Qt::Window)
    , panel_(MakeEmulatorPanel(this, comboName))
    , pacer_(std::int64_t(frameMilliseconds) * 1'000'000)
    , zoom_(kDefaultZoom) {
    setAttribute(Qt::WA_DeleteOnClose);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(frameMilliseconds);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { Tick(SteadyNowNs()); });
    // Connected only after the panel is built, so an index change during its setup cannot reach
    // the pure virtual ApplyZoom() from this constructor.
    connect(panel_.zoom, &QComboBox::currentIndexChanged, this, &EmulatorWindow::ComboBox1Change);
}

bool EmulatorWindow::OpenGlUsable(QWidget* owner) {
    if (LedMatrixView::OpenGlAvailable())
        return true;
    ShowEmulatorError(owner, QStringLiteral("Error"),
                      QStringLiteral("OpenGL context creation failed"));
    return false;
}

Clock EmulatorWindow::OrSystemClock(Clock clock) {
    if (clock)
        return clock;
    return [] { return QDateTime::currentDateTime(); };
}

void EmulatorWindow::StartFrames() {
    pacer_.Start(SteadyNowNs());
    frameTimer_.start();
}

void EmulatorWindow::StopFrames() {
    frameTimer_.stop();
}

void EmulatorWindow::Tick(long long nowNs) {
    if (!FramesRunning())
        return;
    const int due = pacer_.Due(nowNs);
    const bool drawn = RunFrames(due);
    if (drawn)
        Drawn();
    // Sent even when no frame was due, as (0, false).
    emit Ticked(due, drawn);
}

bool EmulatorWindow::RunFrames(int frames) {
    bool drawn = false;
    // RunFrame() stands first so that short-circuiting cannot skip a pass once a picture has been
    // drawn.
    for (int i = 0; i < frames; ++i)
        drawn = RunFrame() || drawn;
    // If three due frames each draw, only the last picture is put into the view.
    if (drawn)
        ShowPicture();
    return drawn;
}

void EmulatorWindow::closeEvent(QCloseEvent* event) {
    StopFrames();
    QWidget::closeEvent(event);
}

void EmulatorWindow::ComboBox1Change(int index) {
    zoom_ = index + 1;
    ApplyZoom();
}

} // namespace ornivel::emulator
