// The document window's preview: it follows the text once typing pauses, starts a text screen at
// the page under the caret, follows the board of the tab and is shown or hidden with F8.

#include "messages/ui/DocumentWindow.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/CapturedMessage.h"
#include "emulator/EmulatorRun8.h"
#include "emulator/ui/LedMatrixView.h"
#include "emulator/ui/MessagePreview.h"
#include "messages/BoardText.h"
#include "messages/ui/MessageEdit.h"
#include "support/PrintQt.h"
#include "support/Tagged.h"

namespace ornivel {
namespace {

using test::Tagged;

// An 8-row engine of its own, from the start, with the frames the window's preview runs.
std::vector<std::vector<std::uint8_t>> EngineFrames(const Message& message, const BoardKind& kind,
                                                    int frames) {
    EmulatorRun8 run(LoadMessage(message, kind.type), kind.width, kind.type, kind.lines,
                     [] { return QDateTime::currentDateTime(); });
    run.Start();
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < frames; ++i) {
        run.Frame();
        out.push_back(run.Picture().lit);
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> PreviewFrames(MessagePreview& preview, int frames) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < frames; ++i) {
        preview.RunFrames(1);
        out.push_back(preview.View()->Picture());
    }
    return out;
}

class DocumentWindowPreview : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<DocumentWindow>(QStringLiteral("ID1"));
        window->SetBoardOfTab([this] { return board; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Frames run by hand below, not by the clock.
        window->Preview()->SetPaused(true);
    }

    BoardKind board{kHeight8, kRunningString, 1, 64};
    std::unique_ptr<DocumentWindow> window;
};

// A burst of keystrokes restarts the preview once, after the pause that follows it, and the
// preview then plays the new text as the engine plays it.
TEST_F(DocumentWindowPreview, AnEditRestartsThePreviewOnceTypingPauses) {
    MessagePreview& preview = *window->Preview();
    const int plays = preview.Plays();
    window->Editor()->setFocus();
    QTest::keyClicks(window->Editor(), QStringLiteral("Hello"));
    EXPECT_EQ(preview.Plays(), plays); // typing goes on undisturbed
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.Plays() == plays + 1; }, 1000));
    QTest::qWait(3 * DocumentWindow::kPreviewDelayMs);
    EXPECT_EQ(preview.Plays(), plays + 1);
    EXPECT_EQ(PreviewFrames(preview, 200),
              EngineFrames(MessageFromPlainText(QStringLiteral("Hello")), board, 200));
}

// The pictures with each run of equal neighbours kept once.
std::vector<std::vector<std::uint8_t>> Distinct(std::vector<std::vector<std::uint8_t>> frames) {
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

struct CaretCase {
    const char* name;
    BoardKind board;
    int caretLine;
    const char* firstPage; // an engine from the start of it shows what the preview shows first
};

class PreviewStart : public DocumentWindowPreview,
                     public ::testing::WithParamInterface<CaretCase> {};

TEST_P(PreviewStart, ATextScreenStartsAtThePageUnderTheCaret) {
    const CaretCase& c = GetParam();
    board = c.board;
    window->SetText(Tagged("A\nB\nC\nD\nE"));
    QTextCursor caret(window->Editor()->document()->findBlockByNumber(c.caretLine));
    window->Editor()->setTextCursor(caret);
    window->RestartPreview();
    const auto shown = Distinct(PreviewFrames(*window->Preview(), 300));
    const auto expected = Distinct(EngineFrames(Tagged(c.firstPage), board, 300));
    // The blank board, then the first page.
    ASSERT_GE(shown.size(), 2u);
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(shown[0], expected[0]);
    EXPECT_EQ(shown[1], expected[1]);
    if (board.type == kRunningString) {
        EXPECT_EQ(shown, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PreviewStart,
    ::testing::Values(CaretCase{"FirstPage", {kHeight8, kTextScreen, 2, 32}, 1, "A\nB"},
                      CaretCase{"SecondPage", {kHeight8, kTextScreen, 2, 32}, 3, "C\nD"},
                      CaretCase{"LastPageOfOneLine", {kHeight8, kTextScreen, 2, 32}, 4, "E"},
                      CaretCase{"ThreeLinesAPage", {kHeight8, kTextScreen, 3, 32}, 4, "D\nE"},
                      CaretCase{"RunningStringFromItsStart",
                                {kHeight8, kRunningString, 1, 32},
                                3,
                                "A\nB\nC\nD\nE"}),
    [](const ::testing::TestParamInfo<CaretCase>& info) { return info.param.name; });

// A different board for the tab (its settings changed) plays again when the window looks; the
// same board does not restart the play.
TEST_F(DocumentWindowPreview, FollowsTheBoardOfTheTab) {
    MessagePreview& preview = *window->Preview();
    EXPECT_EQ(preview.Text(), QStringLiteral("64 × 8, бегущая строка"));
    const int plays = preview.Plays();
    window->FollowBoard();
    EXPECT_EQ(preview.Plays(), plays);
    board = BoardKind{kHeight16, kRunningString, 1, 96};
    window->FollowBoard();
    EXPECT_EQ(preview.Plays(), plays + 1);
    EXPECT_EQ(preview.Text(), QStringLiteral("96 × 16, бегущая строка"));
    board.width = 0;
    window->FollowBoard();
    EXPECT_FALSE(preview.HasPlayer());
    EXPECT_FALSE(preview.View()->isVisible());
}

// F8 in the window shows or hides the preview's LEDs, as the toggle does, and says so; hidden,
// an edit starts nothing, and shown again it plays the text as it is then.
TEST_F(DocumentWindowPreview, F8ShowsAndHidesThePreview) {
    MessagePreview& preview = *window->Preview();
    QSignalSpy toggled(window.get(), &DocumentWindow::PreviewToggled);
    window->Editor()->setFocus();
    QTest::keyClick(window->Editor(), Qt::Key_F8);
    EXPECT_FALSE(window->IsPreviewShown());
    EXPECT_FALSE(preview.View()->isVisible());
    EXPECT_TRUE(preview.Toggle()->isVisible());
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toBool(), false);
    const int plays = preview.Plays();
    QTest::keyClicks(window->Editor(), QStringLiteral("AB"));
    QTest::qWait(3 * DocumentWindow::kPreviewDelayMs);
    EXPECT_EQ(preview.Plays(), plays);
    QTest::keyClick(window->Editor(), Qt::Key_F8);
    EXPECT_TRUE(window->IsPreviewShown());
    EXPECT_TRUE(preview.View()->isVisible());
    EXPECT_EQ(preview.Plays(), plays + 1);
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_EQ(toggled[1][0].toBool(), true);
    EXPECT_EQ(PreviewFrames(preview, 100),
              EngineFrames(MessageFromPlainText(QStringLiteral("AB")), board, 100));
}

} // namespace
} // namespace ornivel
