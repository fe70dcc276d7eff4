#pragma once
// Which emulator window the "Запустить" command opens. Window-free; any thread.

#include <QString>

namespace ornivel {

enum class EmulatorWindowKind { None, Rows8, Rows16 };

// The board's Height index that means 16 dots (0 is 8 dots; -1, left when the add dialog had no
// height to offer, as for a text screen, also plays as 8 dots).
inline constexpr int kBoardHeight16 = 1;
// The name of the tab that stands for every board.
inline constexpr char kAllBoardsTabName[] = "AllTablo";

// None unless a message editor is active and a single board's tab is active; then the window
// for the board's Height index.
EmulatorWindowKind ChooseEmulatorWindow(bool editorActive, const QString& activeTabName,
                                        int boardHeight);

} // namespace ornivel
