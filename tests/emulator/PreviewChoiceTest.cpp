/*
 * Checks how an optional board kind and the all-boards flag are turned into the kind to play and
 * the text that goes with it. Each table row runs through one parameterised test that compares
 * both parts of the answer, so the right kind with the wrong explanation still fails. The rows
 * cover kinds that are adjusted before playing, absent boards, and widths on both sides of the
 * limits.
 */
#include "emulator/PreviewChoice.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/PrintQt.h"

namespace ornivel {
namespace {

// The rows fill this by position, so a change in field order must be made in every row as well.
struct ChoiceCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Empty means there is no board, which gives another text than a board whose width is zero.
    std::optional<BoardKind> board;
    // Affects the wording: a board's text gets a prefix, even when its width is refused, and an
    // absent board gets a different sentence.
    bool allBoards;
    // Empty when nothing can play. The width stays as given: 135 dots hold 16 whole bytes, so the
    // text says 128 while this keeps 135. The line count is limited here too, 25 becoming 10.
    std::optional<BoardKind> plays;
    // Gives the reason when nothing plays. At 8 rows 8199 passes, since its whole bytes make 8192,
    // but at 16 rows 1025 is refused although its whole bytes would make 1024.
    QString text;
};

class ChoosePreviewTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoosePreviewTest, PlaysTheBoardsKindOrSaysWhyNot) {
    const ChoiceCase& c = GetParam();
    const PreviewChoice choice = ChoosePreview(c.board, c.allBoards);
    // Two empty optionals compare equal, so the refused rows need no branch of their own.
    EXPECT_EQ(choice.plays, c.plays);
    EXPECT_EQ(choice.text, c.text);
}

// height, type, lines, width
INSTANTIATE_TEST_SUITE_P(
    Boards, ChoosePreviewTest,
    ::testing::Values(
        ChoiceCase{"RunningString8", BoardKind{kHeight8, kRunningString, 4, 128}, false,
                   BoardKind{kHeight8, kRunningString, 1, 128},
                   QStringLiteral("128 × 8, бегущая строка")},
        ChoiceCase{"TextScreen8", BoardKind{kHeight8, kTextScreen, 3, 96}, false,
                   BoardKind{kHeight8, kTextScreen, 3, 96},
                   QStringLiteral("96 × 8, текстовый экран, строк: 3")},
        // The engine shows the whole bytes of the width and ten lines at most.
        ChoiceCase{"WholeBytesAndTenLines", BoardKind{kHeight8, kTextScreen, 25, 135}, false,
                   BoardKind{kHeight8, kTextScreen, 10, 135},
                   QStringLiteral("128 × 8, текстовый экран, строк: 10")},
        ChoiceCase{"NoHeightPlaysAsEight", BoardKind{kHeightNone, 7, 0, 64}, false,
                   BoardKind{kHeight8, kRunningString, 1, 64},
                   QStringLiteral("64 × 8, бегущая строка")},
        // A board 16 dots high plays one line, as its emulator window does.
        ChoiceCase{"Sixteen", BoardKind{kHeight16, kTextScreen, 2, 192}, false,
                   BoardKind{kHeight16, kTextScreen, 1, 192},
                   QStringLiteral("192 × 16, текстовый экран")},
        ChoiceCase{"AllBoardsSayWhichKind", BoardKind{kHeight16, kRunningString, 1, 160}, true,
                   BoardKind{kHeight16, kRunningString, 1, 160},
                   QStringLiteral("Все Табло, как первое табло списка: 160 × 16, бегущая строка")},
        ChoiceCase{"AllBoardsWithoutBoards", std::nullopt, true, std::nullopt,
                   QStringLiteral("Нет табло: предпросмотр не показан")},
        ChoiceCase{"NoBoardOfTheTab", std::nullopt, false, std::nullopt,
                   QStringLiteral("Табло не найдено: предпросмотр не показан")},
        ChoiceCase{"NoWidth", BoardKind{kHeight8, kRunningString, 1, 0}, true, std::nullopt,
                   QStringLiteral("Все Табло, как первое табло списка: у табло не задана ширина, "
                                  "предпросмотра нет")},
        ChoiceCase{"NegativeWidth", BoardKind{kHeight16, kRunningString, 1, -8}, false,
                   std::nullopt, QStringLiteral("у табло не задана ширина, предпросмотра нет")},
        ChoiceCase{
            "NarrowerThanTwoBytes", BoardKind{kHeight8, kRunningString, 1, 15}, false, std::nullopt,
            QStringLiteral("эмулятор не показывает табло шириной 15 точек (можно от 16 до 8192)")},
        ChoiceCase{"WiderThanTheEightRowEngine", BoardKind{kHeight8, kRunningString, 1, 8200},
                   false, std::nullopt,
                   QStringLiteral(
                       "эмулятор не показывает табло шириной 8200 точек (можно от 16 до 8192)")},
        ChoiceCase{"WidestEightRowBoard", BoardKind{kHeight8, kRunningString, 1, 8199}, false,
                   BoardKind{kHeight8, kRunningString, 1, 8199},
                   QStringLiteral("8192 × 8, бегущая строка")},
        ChoiceCase{"WiderThanTheSixteenRowEngine", BoardKind{kHeight16, kRunningString, 1, 1025},
                   false, std::nullopt,
                   QStringLiteral(
                       "эмулятор не показывает табло шириной 1025 точек (можно от 16 до 1024)")}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

} // namespace
} // namespace ornivel
