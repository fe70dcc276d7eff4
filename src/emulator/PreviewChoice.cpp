/*
 * Decides what a preview plays through a chain of early exits: no board, no width, a width outside
 * the engine's range, and last a playable kind with its description. The record is first
 * normalised to values the engines know, because the later checks and texts choose by its height
 * and type.
 */
#include "emulator/PreviewChoice.h"

#include <algorithm>

#include "emulator/EmulatorRun8.h"
#include "emulator/StringEmu16Engine.h"

namespace ornivel {
namespace {

QString KindText(const BoardKind& kind) {
    const bool rows16 = kind.height == kHeight16;
    // An 8-row board is described by the width its emulator shows, which can be less than the
    // recorded one.
    const int shownWidth = rows16 ? kind.width : EmulatorRun8::ShownWidth(kind.width);
    QString text = QStringLiteral("%1 × %2, ").arg(shownWidth).arg(rows16 ? 16 : 8);
    if (kind.type != kTextScreen)
        return text + QStringLiteral("бегущая строка");
    text += QStringLiteral("текстовый экран");
    if (!rows16)
        text += QStringLiteral(", строк: %1").arg(kind.lines);
    return text;
}

bool Playable(const BoardKind& kind) {
    if (kind.height == kHeight16)
        return kind.width >= StringEmu16Engine::kMinWidth &&
               kind.width <= StringEmu16Engine::kMaxWidth;
    // The remainder is dropped: 15 dots make 1 byte, 16 to 23 make 2.
    const int bytes = kind.width / 8;
    return bytes >= EmulatorRun8::kMinWidthBytes && bytes <= EmulatorRun8::kMaxWidthBytes;
}

} // namespace

PreviewChoice ChoosePreview(const std::optional<BoardKind>& board, bool allBoards) {
    if (!board)
        return {std::nullopt, allBoards
                                  ? QStringLiteral("Нет табло: предпросмотр не показан")
                                  : QStringLiteral("Табло не найдено: предпросмотр не показан")};
    BoardKind kind = *board;
    // Every height other than kHeight16, kHeightNone included, is played as 8 rows.
    kind.height = kind.height == kHeight16 ? kHeight16 : kHeight8;
    kind.type = kind.type == kTextScreen ? kTextScreen : kRunningString;
    // The recorded line count matters only for an 8-row text screen, where a count of 0 becomes 1.
    kind.lines = kind.type == kTextScreen && kind.height == kHeight8
                     ? std::clamp(kind.lines, 1, EmulatorRun8::kMaxRows)
                     : 1;
    const QString about =
        allBoards ? QStringLiteral("Все Табло, как первое табло списка: ") : QString();
    // Tested before Playable so that an unset width gets its own message instead of the one about
    // the range.
    if (kind.width <= 0)
        return {std::nullopt,
                about + QStringLiteral("у табло не задана ширина, предпросмотра нет")};
    if (!Playable(kind))
        return {std::nullopt,
                about + QStringLiteral("эмулятор не показывает табло шириной %1 точек (можно от "
                                       "%2 до %3)")
                            .arg(kind.width)
                            .arg(kind.height == kHeight16 ? StringEmu16Engine::kMinWidth
                                                          : 8 * EmulatorRun8::kMinWidthBytes)
                            .arg(kind.height == kHeight16 ? StringEmu16Engine::kMaxWidth
                                                          : 8 * EmulatorRun8::kMaxWidthBytes)};
    return {kind, about + KindText(kind)};
}

} // namespace ornivel
