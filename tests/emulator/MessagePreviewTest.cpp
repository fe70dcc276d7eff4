// The preview strip: the same frames as the emulator windows, its size, bad input, and no
// engine steps or repaints while it cannot be seen.

#include "emulator/ui/MessagePreview.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "emulator/ui/Emulator16Window.h"
#include "emulator/ui/Emulator8Window.h"
#include "emulator/ui/LedMatrixView.h"
#include "messages/BoardText.h"
#include "support/PrintQt.h"
#include "support/Tagged.h"

namespace ornivel {
namespace {

using test::Tagged;

const Clock kNineFive = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 5)); };

class MessagePreviewTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

struct FramesCase {
    const char* name;
    BoardKind kind; // height, type, lines, width
    const char* tagged;
};

// The preview and the emulator window of the board, run frame by frame side by side, show the
// same LEDs at every frame; the message changes the picture more than once, so a blank or
// frozen strip does not pass.
TEST_F(MessagePreviewTest, FramesEqualTheEmulatorWindows) {
    const FramesCase cases[] = {
        {"running string, 8 rows", {kHeight8, kRunningString, 1, 64}, "<V2>Привет, мир"},
        {"effects, 8 rows", {kHeight8, kRunningString, 1, 48}, "<C1>AB<V5>CD<P1>EF"},
        {"text screen, 8 rows", {kHeight8, kTextScreen, 2, 64}, "<d3>AB\nCD\nEF"},
        {"unshowable characters, 8 rows", {kHeight8, kRunningString, 1, 96}, "Tab\there ♥ €"},
        {"running string, 16 rows", {kHeight16, kRunningString, 1, 96}, "Строка ABC"},
        {"two lines, 16 rows", {kHeight16, kRunningString, 1, 128}, "<S1>UP<S2>DOWN"},
        {"text screen, 16 rows", {kHeight16, kTextScreen, 1, 64}, "Line1\nLine2 ♥"},
    };
    for (const FramesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Message message = Tagged(c.tagged);
        MessagePreview preview;
        preview.resize(600, 200);
        preview.show(); // draws the first picture, as the window does; the clock runs no frame
        preview.Play(ChoosePreview(c.kind, false), message, 0);
        ASSERT_TRUE(preview.HasPlayer()) << preview.Text().toStdString();
        EmulatorWindow* window = nullptr;
        if (c.kind.height == kHeight16) {
            window = Emulator16Window::Open(nullptr, c.kind.width, message, kNineFive);
        } else {
            window = Emulator8Window::Open(nullptr, c.kind.type, c.kind.lines, c.kind.width,
                                           message, kNineFive);
            window->findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        }
        ASSERT_NE(window, nullptr);
        int changes = 0;
        std::vector<std::uint8_t> last = window->View()->Picture();
        for (int frame = 1; frame <= 400; ++frame) {
            window->RunFrames(1);
            preview.RunFrames(1);
            ASSERT_EQ(preview.View()->Picture(), window->View()->Picture()) << "frame " << frame;
            if (window->View()->Picture() != last)
                ++changes;
            last = window->View()->Picture();
        }
        EXPECT_GT(changes, 2);
        window->close();
    }
}

// A 16,384-character message, effect codes the engines read past and a missing font file: the
// strip plays what the engine plays or says why it cannot; frames keep coming.
TEST_F(MessagePreviewTest, BadInputPlaysWhatTheEngineDoesOrSaysWhy) {
    QTemporaryDir noFonts;
    const Message huge = MessageFromPlainText(QString(16384, u'Ж'));
    struct Case {
        const char* name;
        BoardKind kind;
        Message message;
        QStringList fontPath; // empty: the default
        bool plays;
        QString text;
    };
    const Case cases[] = {
        {"16,384 characters, 8 rows",
         {kHeight8, kRunningString, 1, 128},
         huge,
         {},
         true,
         QStringLiteral("128 × 8, бегущая строка")},
        {"16,384 characters, 16 rows",
         {kHeight16, kRunningString, 1, 128},
         huge,
         {},
         true,
         QStringLiteral("128 × 16, бегущая строка")},
        {"codes only, 8 rows",
         {kHeight8, kTextScreen, 2, 64},
         Tagged("<#FE><#00><#FF><#C9>\n<#0D>"),
         {},
         true,
         QStringLiteral("64 × 8, текстовый экран, строк: 2")},
        {"codes only, 16 rows",
         {kHeight16, kRunningString, 1, 64},
         Tagged("<#FE><#00><S1><#FF>"),
         {},
         true,
         QStringLiteral("64 × 16, бегущая строка")},
        {"font missing",
         {kHeight16, kRunningString, 1, 64},
         Tagged("AB"),
         {noFonts.path()},
         false,
         QStringLiteral("Предпросмотр невозможен: файл font8x8.bin не найден")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessagePreview preview;
        if (!c.fontPath.isEmpty())
            preview.SetFontSearchPath(c.fontPath);
        preview.Play(ChoosePreview(c.kind, false), c.message, 0);
        EXPECT_EQ(preview.HasPlayer(), c.plays);
        EXPECT_EQ(preview.Text(), c.text);
        if (c.plays) {
            preview.RunFrames(300);
            EXPECT_EQ(preview.Steps(), 300);
            EXPECT_EQ(int(preview.View()->Picture().size()),
                      preview.Player()->Columns() * preview.Player()->Rows());
        }
    }
}

// The fonts are read again at the next play after a failure, so a file put back is found.
TEST_F(MessagePreviewTest, AFontPutBackIsReadAtTheNextPlay) {
    QTemporaryDir noFonts;
    MessagePreview preview;
    preview.SetFontSearchPath({noFonts.path()});
    const PreviewChoice sixteen = ChoosePreview(BoardKind{kHeight16, kRunningString, 1, 64}, false);
    preview.Play(sixteen, Tagged("AB"), 0);
    ASSERT_FALSE(preview.HasPlayer());
    preview.SetFontSearchPath(DefaultFontSearchPath());
    preview.Play(sixteen, Tagged("AB"), 0);
    EXPECT_TRUE(preview.HasPlayer());
    EXPECT_EQ(preview.Text(), sixteen.text);
}

// The LEDs take the largest whole-pixel cell the strip's width allows (and no more than its
// height limit); a board wider than the strip at one pixel a LED scrolls sideways.
TEST_F(MessagePreviewTest, TheLedsFitTheStripsWidth) {
    struct Case {
        int stripWidth;
        BoardKind kind;
        QSize leds;
        bool scrolls;
    };
    const Case cases[] = {
        {600, {kHeight16, kRunningString, 1, 128}, QSize(512, 64), false},
        {300, {kHeight16, kRunningString, 1, 128}, QSize(256, 32), false},
        {2000, {kHeight16, kRunningString, 1, 128}, QSize(1280, 160), false},
        {600, {kHeight8, kTextScreen, 10, 64}, QSize(128, 160), false},
        {300, {kHeight16, kRunningString, 1, 1024}, QSize(1024, 16), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stripWidth);
        MessagePreview preview;
        preview.resize(c.stripWidth, 300);
        preview.show();
        preview.Play(ChoosePreview(c.kind, false), Tagged("AB"), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(preview.View()->size(), c.leds);
        EXPECT_EQ(preview.findChild<QScrollArea*>()->horizontalScrollBar()->isVisible(), c.scrolls);
        preview.close();
    }
}

// A preview in a document area beside another document: the frames run while it can be seen
// and stand still, with no engine step and no repaint, while it cannot; then run again.
TEST_F(MessagePreviewTest, NothingRunsWhileItCannotBeSeen) {
    struct Case {
        const char* name;
        std::function<void(QMdiSubWindow&, MessagePreview&, QMdiSubWindow& other)> hide;
        std::function<void(QMdiSubWindow&, MessagePreview&, QMdiSubWindow& other)> show;
    };
    const Case cases[] = {
        {"paused", [](auto&, MessagePreview& p, auto&) { p.SetPaused(true); },
         [](auto&, MessagePreview& p, auto&) { p.SetPaused(false); }},
        {"toggled off", [](auto&, MessagePreview& p, auto&) { p.Toggle()->click(); },
         [](auto&, MessagePreview& p, auto&) { p.Toggle()->click(); }},
        {"sub-window hidden", [](QMdiSubWindow& s, auto&, auto&) { s.hide(); },
         [](QMdiSubWindow& s, auto&, auto&) { s.show(); }},
        {"sub-window minimised", [](QMdiSubWindow& s, auto&, auto&) { s.showMinimized(); },
         [](QMdiSubWindow& s, auto&, auto&) { s.showNormal(); }},
        {"main window minimised",
         [](QMdiSubWindow& s, auto&, auto&) { s.window()->setWindowState(Qt::WindowMinimized); },
         [](QMdiSubWindow& s, auto&, auto&) { s.window()->setWindowState(Qt::WindowNoState); }},
        {"behind another document",
         [](QMdiSubWindow& s, auto&, QMdiSubWindow& other) {
             other.setGeometry(s.geometry().adjusted(-10, -10, 10, 10));
             s.mdiArea()->setActiveSubWindow(&other);
         },
         [](auto&, auto&, QMdiSubWindow& other) { other.move(700, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMdiArea area;
        area.resize(1000, 600);
        auto* page = new QWidget;
        auto* preview = new MessagePreview(page);
        (new QVBoxLayout(page))->addWidget(preview);
        QMdiSubWindow* mine = area.addSubWindow(page);
        mine->setGeometry(0, 0, 600, 250);
        QMdiSubWindow* other = area.addSubWindow(new QWidget);
        other->setGeometry(620, 0, 300, 200);
        area.show();
        preview->Play(ChoosePreview(BoardKind{kHeight16, kRunningString, 1, 128}, false),
                      Tagged("Бегущая строка 0123456789"), 0);
        area.setActiveSubWindow(mine);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->FramesRunning(); }, 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Steps() > 5; }, 2000));

        c.hide(*mine, *preview, *other);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->FramesRunning(); }, 2000));
        QTest::qWait(100); // a repaint asked for by the last frame comes still
        const long long steps = preview->Steps();
        const long long paints = preview->View()->Paints();
        QTest::qWait(300);
        EXPECT_EQ(preview->Steps(), steps);
        EXPECT_EQ(preview->View()->Paints(), paints);

        c.show(*mine, *preview, *other);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Steps() > steps + 5; }, 2000));
    }
}

} // namespace
} // namespace ornivel
