/*
 * Drives the real 8-row and 16-row emulator windows through their widgets. A test opens a window
 * with a static Open, presses buttons and picks sizes by object name, then moves time on by
 * handing made-up moments to Tick or by calling RunFrames, so it never waits for real frames. What
 * the view holds or draws is then compared with the engine behind it. A closed window is deleted
 * later, through the event queue, so tests hold windows in QPointer and flush the deferred
 * deletions before they expect null.
 */
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "emulator/LedLayout.h"
#include "emulator/ui/Emulator16Window.h"
#include "emulator/ui/Emulator8Window.h"
#include "emulator/ui/LedMatrixView.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

namespace ornivel {
namespace {

// The clock stands still: each call gives the same moment, so a picture never depends on when the
// suite runs.
const Clock kNineFive = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 5)); };

// The windows draw their LEDs with OpenGL or, where that is a software rasteriser or missing,
// with sprites; the suite runs this test once as chosen and once with OpenGL forced.
class EmulatorWindowTest : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT has left a test early, so a window still open there can't
    // leak into the next test.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        // Closing only queues the deletion, and no event loop runs between tests to carry it out,
        // so the queue is flushed here for all objects (null receiver).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The name has to be the object name of a button in that window, as the lookup result is used
    // at once. click() runs the connected slots before it returns, so callers can check the effect
    // on the next line. A template, because it serves both window classes.
    template <class W>
    static void Click(W* window, const char* name) {
        window->template findChild<QPushButton*>(QLatin1String(name))->click();
    }
};

// Opens each board at its default size 4, then switches to size 1, and checks that the title,
// engine width and window size follow the board.
TEST_F(EmulatorWindowTest, EightRowCaptionAndSizeFollowTheBoard) {
    struct Case {
        int type, countString, width;
        QString caption;
        QSize zoom4, zoom1;
        int shownDots; // the whole bytes of the width
    };
    // An LED cell of the 8-row window is twice the size in pixels, and 47 pixels of height go to
    // the controls: 128 dots at size 4 give 128 * 8 = 1024 by 8 * 8 + 47 = 111. Only the text
    // screen multiplies its rows by the count (24 * 8 + 47 = 239); the running string ignores its
    // count of 5. Width 135 stays in the caption, but the engine shows 135 / 8 = 16 whole bytes,
    // 128 dots.
    const Case cases[] = {
        {kRunningString, 5, 128, QStringLiteral("Табло модель : КВЛ-xxx-128x8"), QSize(1024, 111),
         QSize(256, 63), 128},
        {kTextScreen, 3, 128, QStringLiteral("Табло модель : КВЛ-xxx-128x8x3"), QSize(1024, 239),
         QSize(256, 95), 128},
        {kRunningString, 1, 135, QStringLiteral("Табло модель : КВЛ-xxx-135x8"), QSize(1024, 111),
         QSize(256, 63), 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        QPointer<Emulator8Window> w =
            Emulator8Window::Open(nullptr, c.type, c.countString, c.width,
                                  MessageFromPlainText(QStringLiteral("AB")), kNineFive);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->Engine().Picture().columns, c.shownDots);
        EXPECT_EQ(w->Zoom(), 4);
        EXPECT_EQ(w->size(), c.zoom4);
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ZoomCombo"));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->currentText(), QStringLiteral("4"));
        EXPECT_EQ(combo->toolTip(), QStringLiteral("Размер окна эмулятора"));
        // Index 0 is size 1. The window must resize at once, as no events are processed before the
        // checks.
        combo->setCurrentIndex(0);
        EXPECT_EQ(w->Zoom(), 1);
        EXPECT_EQ(w->size(), c.zoom1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << "a closed window is deleted";
    }
}

// In this window the frame loop runs from the moment it opens, and the button only starts and
// stops the engine's rows. The 16-row window differs: there the loop itself waits for the button.
TEST_F(EmulatorWindowTest, EightRowStartStopAndFrameTimeCaption) {
    QPointer<Emulator8Window> w = Emulator8Window::Open(
        nullptr, kRunningString, 1, 128, MessageFromPlainText(QStringLiteral("HELLO")), kNineFive);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->FramesRunning());
    EXPECT_FALSE(w->Engine().IsRunning()) << "the rows wait for Старт";
    Click(w.data(), "StartButton");
    EXPECT_TRUE(w->Engine().IsRunning());
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("StartButton"))->text(),
              QStringLiteral("Стоп"));
    // Ticks far apart each run the catch-up limit of frames; the caption then shows the time.
    const long long start = SteadyNowNs();
    // The pacer has a mean tick interval only after kAveragedTicks ticks, so one tick fewer would
    // leave the model caption in place. The times are passed in, so these seconds cost no real
    // time.
    for (int i = 1; i <= FramePacer::kAveragedTicks; ++i)
        w->Tick(start + i * 1'000'000'000LL);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Время: ")))
        << w->windowTitle().toStdString();
    // The frames run by the last tick must have reached the view, not just the engine.
    EXPECT_EQ(w->View()->Picture(), w->Engine().Picture().lit);
    Click(w.data(), "StartButton");
    EXPECT_FALSE(w->Engine().IsRunning());
}

// A cell here is the size plus 2 pixels: size 4 gives 128 * 6 = 768 by 16 * 6 = 96, size 1 gives
// 128 * 3 = 384 by 48, each with 47 pixels more in height.
TEST_F(EmulatorWindowTest, SixteenRowOpensWithCaptionAndSizes) {
    QPointer<Emulator16Window> w =
        Emulator16Window::Open(nullptr, 128, MessageFromPlainText(QStringLiteral("AB")), kNineFive);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Табло модель : КВЛ-xxx-128x16"));
    EXPECT_FALSE(w->FramesRunning()) << "the frame loop waits for Старт";
    EXPECT_EQ(w->size(), QSize(768, 96 + 47));
    w->findChild<QComboBox*>(QStringLiteral("ZoomCombo"))->setCurrentIndex(0);
    EXPECT_EQ(w->size(), QSize(384, 48 + 47));
}

TEST_F(EmulatorWindowTest, SixteenRowWithoutAFontShowsTheBoxAndNoWindow) {
    // An empty directory as the only place to look for fonts makes the load fail on any machine,
    // whatever fonts are installed there.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QWidget owner;
    Emulator16Window* w = Emulator16Window::Open(
        &owner, 128, MessageFromPlainText(QStringLiteral("AB")), kNineFive, {empty.path()});
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(owner.findChildren<Emulator16Window*>().isEmpty());
    // The box is a child of the owner, which is how it's found here and why it goes away with the
    // owner. Open has to return while the box is still up; a box that blocked would hang the test.
    const auto boxes = owner.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral(" Ошибка открытия файла."));
    EXPECT_EQ(boxes[0]->text(), QStringLiteral(" Файл font8x8.bin не найден. "));
}

// Compares copies of the view's picture before the start, while running, after the stop and after
// the reset, with ticks sent in the stopped phases too.
TEST_F(EmulatorWindowTest, SixteenRowStopFreezesThePicture) {
    QPointer<Emulator16Window> w = Emulator16Window::Open(
        nullptr, 128, MessageFromPlainText(QStringLiteral("SCROLLING TEXT")), kNineFive);
    ASSERT_TRUE(w);
    const long long start = SteadyNowNs();
    long long second = 0;
    // The counter is shared by all calls, so each tick lies a full second after the one before and
    // time never runs backwards. A second is far more than a frame, so a running window has frames
    // due on each tick.
    const auto tickFarAhead = [&] { w->Tick(start + ++second * 1'000'000'000LL); };

    const std::vector<std::uint8_t> before = w->View()->Picture();
    tickFarAhead();
    EXPECT_EQ(w->View()->Picture(), before) << "nothing runs before Старт";

    Click(w.data(), "StartButton");
    ASSERT_TRUE(w->FramesRunning());
    for (int i = 0; i < 10; ++i)
        tickFarAhead();
    const std::vector<std::uint8_t> running = w->View()->Picture();
    EXPECT_NE(running, before) << "the text scrolls in";

    Click(w.data(), "StartButton");
    EXPECT_FALSE(w->FramesRunning());
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("StartButton"))->text(),
              QStringLiteral("Старт"));
    // As many ticks as made the text scroll before; with the loop stopped they must leave the
    // picture as it was.
    for (int i = 0; i < 10; ++i)
        tickFarAhead();
    EXPECT_EQ(w->View()->Picture(), running);

    Click(w.data(), "ResetButton");
    EXPECT_NE(w->View()->Picture(), running) << "Сброс clears the picture";
}

// The LED at (row, column) in a grabbed frame: the pixel at its cell's centre.
bool RedAt(const QImage& image, int row, int column, int cell) {
    // The centre is read because it lies well inside the dot, away from the gap between cells:
    // with cells of 6 pixels, row 1, column 2 is read at x 15, y 9.
    const QRgb p = image.pixel(column * cell + cell / 2, row * cell + cell / 2);
    return qRed(p) > 200 && qGreen(p) < 30;
}
// An unlit LED is drawn dark grey, each channel near 51. The tolerance leaves room for small
// differences between the ways of drawing.
bool GreyAt(const QImage& image, int row, int column, int cell) {
    const QRgb p = image.pixel(column * cell + cell / 2, row * cell + cell / 2);
    return qAbs(qRed(p) - 51) < 8 && qAbs(qGreen(p) - 51) < 8 && qAbs(qBlue(p) - 51) < 8;
}

// Runs the engine into each blink state in turn and checks every LED of the grabbed image against
// what the engine says is shown.
TEST_F(EmulatorWindowTest, GrabbedFrameShowsTheEnginesLedsInEachBlinkState) {
    QPointer<Emulator16Window> w = Emulator16Window::Open(
        nullptr, 64, ParseTaggedText(QStringLiteral("<d0>AB<BL><BI>")), kNineFive);
    ASSERT_TRUE(w);
    const StringEmu16Engine& engine = w->Engine();
    // Pixels per LED in the 16-row window, as in its size checks. The image width is checked
    // against it before any pixel is read, as a wrong cell would sample the wrong places.
    const int cell = w->Zoom() + 2;
    for (const BlinkState blink : {BlinkState::Steady, BlinkState::Dark, BlinkState::Inverted}) {
        SCOPED_TRACE(int(blink));
        int frames = 0;
        // Steady and inverted also wait for a lit LED, since a blank picture would let the
        // comparison pass without proving anything. Dark is the state in which nothing is lit, so
        // it's taken as it comes.
        const auto reached = [&] {
            const auto& shown = w->View()->Picture();
            return engine.BlinkOfRow(0) == blink &&
                   (blink == BlinkState::Dark || std::count(shown.begin(), shown.end(), 1) > 0);
        };
        // RunFrames moves the engine on directly, without a press of the start button. The limit
        // turns a state that never comes into a failure at the ASSERT below instead of an endless
        // loop.
        while (frames < 2000 && !reached()) {
            w->RunFrames(1);
            ++frames;
        }
        ASSERT_LT(frames, 2000);
        const QImage image = w->View()->Grab();
        ASSERT_EQ(image.width(), cell * engine.Width());
        int lit = 0;
        for (int r = 0; r < StringEmu16Engine::kRows; ++r) {
            for (int c = 0; c < engine.Width(); ++c) {
                const bool on = engine.ShownLit(r, c);
                lit += on;
                // Both colours are checked, so an LED that is neither red nor grey, such as one
                // left unpainted, fails as well.
                EXPECT_EQ(RedAt(image, r, c, cell), on) << r << ',' << c;
                EXPECT_EQ(GreyAt(image, r, c, cell), !on) << r << ',' << c;
            }
        }
        if (blink == BlinkState::Dark)
            EXPECT_EQ(lit, 0) << "a dark blink shows every LED grey";
        else
            EXPECT_GT(lit, 0);
    }
}

// Each picture reaches the screen although only the LEDs that changed are repainted: after every
// step the window on the display shows what a fresh view given that picture at once draws.
TEST_F(EmulatorWindowTest, EveryPictureReachesTheScreenWhole) {
    // LEDs are numbered row by row, so with 20 columns number 27 is row 1, column 7 and number 68
    // is row 3, column 8.
    constexpr int kColumns = 20;
    constexpr int kRows = 6;
    const LedScale scale = ScaleOf(LedBoard::Rows16, 4);
    const auto picture = [](std::initializer_list<int> lit) {
        std::vector<std::uint8_t> leds(std::size_t(kColumns * kRows), 0);
        for (const int i : lit)
            leds[std::size_t(i)] = 1;
        return leds;
    };
    // Builds a view that isn't shown yet. The shown view and each fresh one come from here with
    // the same size and layout, so their images can differ only by what was painted.
    const auto view = [&] {
        auto v = std::make_unique<LedMatrixView>();
        v->resize(kColumns * scale.cell, kRows * scale.cell);
        LayOutLeds(*v, LedBoard::Rows16, kColumns, kRows, scale);
        return v;
    };
    constexpr int kLast = kColumns * kRows - 1;
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> steps;
    };
    // The steps are chosen for what changes between them: LEDs that must go dark again, changes as
    // far apart as the panel allows (0 and 119, then 19 and 100), neighbouring columns, and a step
    // that changes nothing.
    const Case cases[] = {
        {"one LED lights, another, then both go dark",
         {picture({27}), picture({27, 68}), picture({})}},
        {"opposite corners only", {picture({0, kLast}), picture({kColumns - 1, kLast - 19})}},
        {"a stroke moves left a column a frame",
         {picture({9, 29, 49}), picture({8, 28, 48}), picture({7, 27, 47}), picture({6, 26, 46})}},
        {"every LED, the same again, then none",
         {std::vector<std::uint8_t>(kColumns * kRows, 1),
          std::vector<std::uint8_t>(kColumns * kRows, 1), picture({})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = view();
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
        int step = 0;
        for (const std::vector<std::uint8_t>& lit : c.steps) {
            SCOPED_TRACE(testing::Message() << "step " << ++step);
            const auto fresh = view();
            // Set before the first show, so this view has no earlier picture to update and draws
            // all its LEDs.
            fresh->SetPicture(lit);
            fresh->move(shown->geometry().bottomLeft() + QPoint(0, 40)); // apart: no exposure
            fresh->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
            // Both images are brought to one format, so the comparison sees only pixels and not a
            // difference in how they are stored.
            const QImage expected = fresh->Grab().convertToFormat(QImage::Format_RGB32);
            shown->SetPicture(lit);
            // The display may take a moment (OpenGL on a busy machine); a stale LED stays.
            QImage onScreen;
            QElapsedTimer clock;
            clock.start();
            // Reads the pixels back from the display, since the question is what got there and not
            // what the view would draw if asked. Events are processed on each pass so pending
            // paints can run; the loop ends at the first match or after two seconds.
            do {
                QCoreApplication::processEvents();
                onScreen = shown->screen()
                               ->grabWindow(shown->winId())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
            } while (onScreen != expected && clock.elapsed() < 2000);
            // Checked first so that a wrong size is reported as such and not as a mere mismatch of
            // pixels.
            ASSERT_EQ(onScreen.size(), expected.size());
            EXPECT_TRUE(onScreen == expected);
        }
    }
}

// However wide the board and whatever size is chosen, the window stays on the screen's
// available area with whole LED cells, and its buttons keep their room.
TEST_F(EmulatorWindowTest, WindowFitsTheScreenAndKeepsItsButtons) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        int width;
        int zoomIndex; // 0 .. 7 for sizes 1 .. 8
    };
    // Boards far too wide for a big size, one at the smallest size, one of 16 dots whose panel is
    // narrower than the buttons need, and a width of 0. The checks below ask the engine for its
    // width instead of relying on the one passed in.
    for (const Case c : {Case{1024, 5}, Case{1024, 0}, Case{512, 7}, Case{16, 7}, Case{0, 3}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", size " << c.zoomIndex + 1);
        QPointer<Emulator16Window> w = Emulator16Window::Open(
            nullptr, c.width, MessageFromPlainText(QStringLiteral("AB")), kNineFive);
        ASSERT_TRUE(w);
        w->findChild<QComboBox*>(QStringLiteral("ZoomCombo"))->setCurrentIndex(c.zoomIndex);
        // Lets the resize and layout settle before any geometry is read.
        QCoreApplication::processEvents();
        // The frame geometry counts the title bar and borders, which must be on the screen too.
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << "window " << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        // Fitting may lower the chosen size but never raise it.
        EXPECT_LE(w->Zoom(), c.zoomIndex + 1);
        const int columns = w->Engine().Width();
        const QSize panel = w->View()->size();
        EXPECT_GE(panel.width(), columns) << "at least one pixel per dot";
        EXPECT_GE(panel.height(), StringEmu16Engine::kRows);
        for (const char* name : {"StartButton", "ResetButton"}) {
            const auto* button = w->findChild<QPushButton*>(QLatin1String(name));
            // A button's own position is relative to its parent, so it's mapped to the window
            // before the two are compared.
            const QRect inWindow(button->mapTo(w, QPoint(0, 0)), button->size());
            EXPECT_TRUE(w->rect().contains(inWindow)) << name;
            // Below this width the button's text would be cut.
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << name;
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Ten lines of 8 dots make 80 rows, so this board strains the height as well as the width.
    QPointer<Emulator8Window> eight = Emulator8Window::Open(
        nullptr, kTextScreen, 10, 1024, MessageFromPlainText(QStringLiteral("AB")), kNineFive);
    ASSERT_TRUE(eight);
    eight->findChild<QComboBox*>(QStringLiteral("ZoomCombo"))->setCurrentIndex(7);
    EXPECT_TRUE(area.contains(eight->frameGeometry()));
}

TEST_F(EmulatorWindowTest, EscapeClosesTheWindow) {
    QPointer<Emulator16Window> sixteen =
        Emulator16Window::Open(nullptr, 64, MessageFromPlainText(QStringLiteral("AB")), kNineFive);
    QPointer<Emulator8Window> eight = Emulator8Window::Open(
        nullptr, kRunningString, 1, 64, MessageFromPlainText(QStringLiteral("AB")), kNineFive);
    ASSERT_TRUE(sixteen);
    ASSERT_TRUE(eight);
    // Deletion is deferred to the flush below, so both raw pointers stay valid through the loop.
    // The event goes straight to each window, so it doesn't matter which one has the focus.
    for (QWidget* w : {static_cast<QWidget*>(sixteen), static_cast<QWidget*>(eight)}) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &escape);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sixteen);
    EXPECT_FALSE(eight);
}

// Nothing is drawn while the window is minimised; the latest picture comes when it is shown.
TEST_F(EmulatorWindowTest, NoDrawingWhileMinimised) {
    QPointer<Emulator16Window> w =
        Emulator16Window::Open(nullptr, 64, MessageFromPlainText(QStringLiteral("AB")), kNineFive);
    ASSERT_TRUE(w);
    // Hiding stands in for minimising, as it doesn't depend on the window manager.
    w->hide();
    const auto before = w->View()->Picture();
    for (int i = 0; i < 40; ++i)
        w->RunFrames(1);
    EXPECT_EQ(w->View()->Picture(), before) << "hidden: the view keeps its picture";
    // Showing must refresh the view by itself: no frame is run and no event processed before the
    // comparison.
    w->show();
    std::vector<std::uint8_t> expected;
    w->Engine().RenderShown(expected);
    EXPECT_EQ(w->View()->Picture(), expected) << "shown again: the engine's latest picture";
}

// A second "Запустить" for the same board and message brings the open window forward, restored
// if it was minimised, instead of stacking a copy on it; another message gets a window of its own.
// Each opens beside the main window, wholly on the screen.
TEST_F(EmulatorWindowTest, TheSameOpeningBringsTheOpenWindowForwardBesideTheMainWindow) {
    // Parent of all the windows opened here, so counting its children tells how many are open. The
    // 16-row and 8-row windows share a base class, and one search finds both.
    QWidget main;
    main.setGeometry(40, 40, 300, 200);
    main.show();
    const QRect area = main.screen()->availableGeometry();
    const Message ab = MessageFromPlainText(QStringLiteral("AB"));
    const Message cd = MessageFromPlainText(QStringLiteral("CD"));
    // Gives both kinds of window one signature, so the same steps run on each; only the message
    // varies between calls.
    const std::function<EmulatorWindow*(const Message&)> openers[] = {
        [&](const Message& m) { return Emulator16Window::Open(&main, 64, m, kNineFive); },
        [&](const Message& m) {
            return Emulator8Window::Open(&main, kTextScreen, 2, 64, m, kNineFive);
        },
    };
    for (const auto& open : openers) {
        QPointer<EmulatorWindow> first = open(ab);
        ASSERT_TRUE(first);
        // The frame around the window may be known only after the window system has answered, and
        // the placement checks include it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(first->frameGeometry()));
        EXPECT_FALSE(first->frameGeometry().intersects(main.frameGeometry()))
            << first->x() << "," << first->y();
        first->showMinimized();
        QCoreApplication::processEvents();
        // The same pointer must come back, and the count of 1 below shows that no second window
        // was made and dropped.
        EXPECT_EQ(open(ab), first.data());
        EXPECT_FALSE(first->isMinimized());
        EXPECT_EQ(main.findChildren<EmulatorWindow*>().size(), 1);
        QPointer<EmulatorWindow> other = open(cd);
        EXPECT_NE(other.data(), first.data());
        EXPECT_EQ(main.findChildren<EmulatorWindow*>().size(), 2);
        first->close();
        other->close();
        // Flushed inside the loop, so the next kind of window starts with no children and its
        // counts hold.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main.findChildren<EmulatorWindow*>().isEmpty());
    }
}

} // namespace
} // namespace ornivel
