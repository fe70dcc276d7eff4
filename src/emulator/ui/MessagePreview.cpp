/*
 * Plays a message on a strip of LEDs under a bar with a toggle, a pause button and a text, and
 * runs the engine only while some part of the LEDs can be seen. Play builds the player, and
 * changes to what is shown end in UpdateFrames, the one place that starts the frame timer. From
 * there a tick asks the pacer how many frames are due, runs them and draws at most one picture.
 * Being covered by another sub-window brings no event of its own, so the ancestors are watched
 * through an event filter and running ticks look again from time to time.
 */
#include "emulator/ui/MessagePreview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "emulator/ui/EmulatorPanel.h"
#include "emulator/ui/LedMatrixView.h"

namespace ornivel {
namespace {

// With a frame of 20 ms this is one look every half second, so the geometry is not worked out on
// every tick.
constexpr int kTicksBetweenLooks = 25;

// Null when the widget does not lie in a document area; callers then skip everything about
// sub-windows.
QMdiSubWindow* EnclosingSubWindow(const QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

} // namespace

MessagePreview::MessagePreview(QWidget* parent)
    : QWidget(parent)
    , toggle_(new QToolButton(this))
    , pause_(new QToolButton(this))
    , text_(new QLabel(this))
    , area_(new QScrollArea(this))
    , view_(new LedMatrixView)
    , pacer_(std::int64_t(EmulatorRun8::kFrameMilliseconds) * 1'000'000)
    , fontSearchPath_(DefaultFontSearchPath()) {
    setObjectName(QStringLiteral("Preview"));
    setAccessibleName(QStringLiteral("Предпросмотр табло"));
    toggle_->setObjectName(QStringLiteral("PreviewToggle"));
    toggle_->setText(QStringLiteral("Предпросмотр"));
    toggle_->setCheckable(true);
    toggle_->setChecked(true);
    toggle_->setAutoRaise(true);
    pause_->setObjectName(QStringLiteral("PreviewPause"));
    pause_->setAutoRaise(true);
    pause_->setToolButtonStyle(
        Qt::ToolButtonTextBesideIcon); // the icon alone is faint in the dark look
    text_->setObjectName(QStringLiteral("PreviewText"));
    text_->setTextInteractionFlags(Qt::NoTextInteraction);
    text_->setMinimumWidth(0);
    // The text must not decide the panel's width: a long one is cut, and SetText puts the whole of
    // it in the tooltip.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    view_->setObjectName(QStringLiteral("PreviewLeds"));
    view_->setAccessibleName(QStringLiteral("Предпросмотр табло"));
    area_->setObjectName(QStringLiteral("PreviewArea"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setAlignment(Qt::AlignCenter);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setBackgroundRole(QPalette::Shadow);
    // The scroll area takes ownership of the view, which was created without a parent.
    area_->setWidget(view_);
    area_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 0, 2, 0);
    bar->addWidget(toggle_);
    bar->addWidget(pause_);
    bar->addWidget(text_, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(area_);

    // Starting a waiting timer again only restarts it, so a burst of events leads to one
    // UpdateFrames, after they have been handled.
    lookAgain_.setSingleShot(true);
    lookAgain_.setInterval(0);
    connect(&lookAgain_, &QTimer::timeout, this, &MessagePreview::UpdateFrames);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { Tick(SteadyNowNs()); });
    // clicked, unlike toggled, is not emitted by setChecked, so SetShown does not send
    // ShownToggled back to its caller.
    connect(toggle_, &QToolButton::clicked, this, [this](bool on) {
        ShowState();
        Q_EMIT ShownToggled(on);
    });
    connect(pause_, &QToolButton::clicked, this, [this] { SetPaused(!paused_); });
    // A part of the LEDs painted while the frames stand still came into view.
    connect(view_, &LedMatrixView::Painted, this, [this] {
        // While the timer runs, Tick does its own looking, so the paints of ordinary frames skip
        // the check.
        if (!frameTimer_.isActive())
            UpdateFrames();
    });
    ShowState();
}

MessagePreview::~MessagePreview() = default;

void MessagePreview::Play(const PreviewChoice& choice, const Message& message, int startLine) {
    ++plays_;
    // Dropped first, so that when nothing can be played no old player remains and ShowState hides
    // the LEDs and the pause button.
    player_.reset();
    QString text = choice.text;
    // Only boards of height kHeight16 need the fonts, which are read at the first such message.
    // After a failure fontsRead_ stays false, so the next Play tries again.
    if (choice.plays && choice.plays->height == kHeight16 && !fontsRead_) {
        if (const auto failure = fonts_.LoadAll(fontSearchPath_))
            text =
                QStringLiteral("Предпросмотр невозможен: файл %1 не найден").arg(failure->fileName);
        else
            fontsRead_ = true;
    }
    if (choice.plays && (choice.plays->height != kHeight16 || fontsRead_)) {
        player_ = PlayOnBoard(*choice.plays, message, startLine, fonts_,
                              [] { return QDateTime::currentDateTime(); });
        pacer_ = FramePacer(std::int64_t(player_->FrameMilliseconds()) * 1'000'000);
    }
    SetText(text);
    // UpdateFrames does nothing when the timer already runs. Stopping it here makes the call in
    // ShowState count as a fresh start, which shows the new player's first picture and restarts
    // the pacer.
    frameTimer_.stop();
    if (player_)
        frameTimer_.setInterval(player_->FrameMilliseconds());
    FitLeds();
    pictureStale_ = true;
    ShowState();
}

QString MessagePreview::Text() const {
    return text_->text();
}

void MessagePreview::SetText(const QString& text) {
    text_->setText(text);
    text_->setToolTip(text);
    view_->setAccessibleDescription(text);
}

void MessagePreview::SetShown(bool shown) {
    toggle_->setChecked(shown);
    ShowState();
}

bool MessagePreview::IsShown() const {
    return toggle_->isChecked();
}

void MessagePreview::SetPaused(bool paused) {
    paused_ = paused;
    ShowState();
}

// The bar and the LEDs as the toggle, the pause and the player stand.
void MessagePreview::ShowState() {
    const bool shown = toggle_->isChecked();
    toggle_->setToolTip(shown ? QStringLiteral("Скрыть предпросмотр (F8)")
                              : QStringLiteral("Показать предпросмотр (F8)"));
    pause_->setIcon(style()->standardIcon(paused_ ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    const QString pauseText = paused_ ? QStringLiteral("Продолжить") : QStringLiteral("Пауза");
    pause_->setText(pauseText);
    pause_->setToolTip(pauseText);
    pause_->setAccessibleName(pauseText);
    pause_->setVisible(shown && player_);
    text_->setVisible(shown);
    area_->setVisible(shown && player_);
    // Has to come last, since CanBeSeen asks whether the view is visible, which the lines above
    // have just settled.
    UpdateFrames();
}

bool MessagePreview::CanBeSeen() const {
    if (!player_ || paused_ || !toggle_->isChecked() || !view_->isVisible() ||
        window()->isMinimized())
        return false;
    // The LEDs' rectangle in their window, clipped by every widget they lie in.
    const QWidget* top = window();
    // isVisible stays true for a widget that is scrolled or clipped away, so the rectangle is
    // worked out: a strip 600 wide in a scroll area 400 wide leaves 400, and an empty result means
    // nothing is seen.
    QRect seen(view_->mapTo(top, QPoint(0, 0)), view_->size());
    for (const QWidget* w = view_->parentWidget(); w && w != top; w = w->parentWidget())
        seen &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    seen &= top->rect();
    return !seen.isEmpty() && !CoveredInDocumentArea(seen);
}

bool MessagePreview::CoveredInDocumentArea(const QRect& seen) const {
    QMdiSubWindow* sub = EnclosingSubWindow(this);
    if (!sub)
        return false;
    if (sub->isMinimized())
        return true;
    QMdiArea* area = sub->mdiArea();
    if (!area)
        return false;
    // The viewport is the parent of the sub-windows, so the rectangle is brought into its
    // coordinates to match geometry() below.
    QRegion open(QRect(area->viewport()->mapFrom(window(), seen.topLeft()), seen.size()));
    bool above = false;
    // The stacking order runs from bottom to top, so only windows listed after our own can cover
    // it. Each is cut out of the region in turn: LEDs from 0 to 400 are covered by two windows
    // over 0 to 250 and 200 to 400, though neither hides them alone.
    for (const QMdiSubWindow* other : area->subWindowList(QMdiArea::StackingOrder)) {
        if (other == sub)
            above = true;
        else if (above && other->isVisible())
            open -= other->geometry();
    }
    return open.isEmpty();
}

void MessagePreview::UpdateFrames() {
    const bool run = CanBeSeen();
    // The timer itself is the record of whether frames run, so this may be called as often as
    // needed and acts only on a change.
    if (run == frameTimer_.isActive())
        return;
    if (!run) {
        frameTimer_.stop();
        return;
    }
    // CanBeSeen has already made sure that there is a player, which ShowPicture needs.
    if (pictureStale_)
        ShowPicture();
    pacer_.Start(SteadyNowNs());
    frameTimer_.start();
}

void MessagePreview::Tick(long long nowNs) {
    if (!frameTimer_.isActive() || !player_)
        return;
    // A sub-window moved over the LEDs sends them nothing: look again now and then.
    if (++ticks_ % kTicksBetweenLooks == 0) {
        UpdateFrames();
        // The look may just have stopped the timer; no frames are run for LEDs that nobody can
        // see.
        if (!frameTimer_.isActive())
            return;
    }
    RunFrames(pacer_.Due(nowNs));
}

bool MessagePreview::RunFrames(int frames) {
    if (!player_)
        return false;
    bool drawn = false;
    for (int i = 0; i < frames; ++i) {
        // RunFrame stands on the left so that it is called for every frame; the other way round,
        // || would skip it once a picture had been drawn.
        drawn = player_->RunFrame() || drawn;
        ++steps_;
    }
    // Three frames run together give one picture, that of the last state; with no frames due
    // nothing is drawn and the result is false.
    if (drawn)
        ShowPicture();
    return drawn;
}

void MessagePreview::ShowPicture() {
    pictureStale_ = false;
    player_->Render(picture_);
    view_->SetPicture(picture_);
}

void MessagePreview::FitLeds() {
    if (!player_)
        return;
    const int columns = player_->Columns();
    const int rows = player_->Rows();
    // The width may still be 0 before the first layout, hence the lower bound of 1. The panel's
    // own height is not read, so the resize that a new height brings gives the same result and
    // settles.
    const LedScale scale = FitStrip(columns, rows, QSize(std::max(1, width()), kMaxLedHeight));
    const QSize leds(scale.cell * columns, scale.cell * rows);
    if (view_->size() != leds)
        view_->setFixedSize(leds);
    LayOutLeds(*view_, player_->Board(), columns, rows, scale);
    // A cell of 3 with 96 columns and 16 rows makes 288 x 48. In a panel 200 wide the horizontal
    // scroll bar appears, and its height is added so that it does not lie over the lowest LEDs.
    const bool scrolls = leds.width() > width();
    area_->setFixedHeight(leds.height() +
                          (scrolls ? area_->horizontalScrollBar()->sizeHint().height() : 0));
}

void MessagePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done on every showing because the panel may have been put into another window since; the
    // list is compared, so an unchanged one costs nothing.
    WatchAncestors();
    UpdateFrames();
}

void MessagePreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateFrames();
}

void MessagePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitLeds();
    UpdateFrames();
}

void MessagePreview::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        UpdateFrames();
}

void MessagePreview::WatchAncestors() {
    QList<QObject*> now{window()};
    if (QMdiSubWindow* sub = EnclosingSubWindow(this)) {
        now << sub;
        if (QMdiArea* area = sub->mdiArea()) {
            now << area->viewport();
            connect(area, &QMdiArea::subWindowActivated, this, &MessagePreview::UpdateFrames,
                    Qt::UniqueConnection);
        }
    }
    // An object deleted meanwhile reads as null in watched_, so the lists differ and the filters
    // are installed anew.
    if (std::equal(now.begin(), now.end(), watched_.begin(), watched_.end()))
        return;
    // The old filters go before the new ones are set, so that events from a window the panel has
    // left no longer start a check.
    for (const QPointer<QObject>& old : std::as_const(watched_))
        if (old)
            old->removeEventFilter(this);
    watched_.clear();
    for (QObject* watched : std::as_const(now)) {
        watched->installEventFilter(this);
        watched_.append(watched);
    }
}

bool MessagePreview::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildRemoved:
        // A sub-window's own state, or one closed in the document area, may uncover the LEDs
        // or cover them; the check waits until the event has been dealt with (one check for
        // the events of one pass of the event loop).
        lookAgain_.start();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ornivel
