#pragma once
// What the preview under the editor plays for a document's tab: the kind of board (its height,
// type, lines and width, as the board's record holds them), normalised to what the engines
// play, or the reason it plays nothing; and the line the operator reads beside it. A board's tab
// previews its board; the all-boards tab previews the kind of the first board of the list.
// Window-free; any thread.

#include <QString>

#include <optional>

#include "messages/BoardKinds.h"

namespace ornivel {

// A board's kind as its record holds it: the "Height" index, "Type", "CountString", "Width".
struct BoardKind {
    int height = kHeightNone;
    int type = kRunningString;
    int lines = 1;
    int width = 0; // dots
    friend bool operator==(const BoardKind&, const BoardKind&) = default;
};

struct PreviewChoice {
    // What the engines play: height kHeight8 or kHeight16, a running string or a text screen
    // (boards 16 dots high play one line, as their emulator does), 1..10 lines, the width in
    // dots. None when the board cannot be played.
    std::optional<BoardKind> plays;
    // The kind played ("128 × 16, бегущая строка"), with the board it stands for on the
    // all-boards tab; or why nothing plays.
    QString text;
    friend bool operator==(const PreviewChoice&, const PreviewChoice&) = default;
};

// board: the board of the tab (the first of the list on the all-boards tab), none when there is
// none. A width of 0 or less, or one the engine of the board's height cannot play (8 dots high:
// 16 to 8199 dots, its whole bytes shown; 16 dots high: 16 to 1024), plays nothing.
PreviewChoice ChoosePreview(const std::optional<BoardKind>& board, bool allBoards);

} // namespace ornivel
