#pragma once
// Which emulator window the "Запустить" command opens. Window-free; any thread.

namespace ornivel {

enum class EmulatorWindowKind { None, Rows8, Rows16 };

// None unless a message editor is active and a single board's tab is active; then the window
// for the board's Height index.
EmulatorWindowKind ChooseEmulatorWindow(bool editorActive, bool boardTabActive, int boardHeight);

} // namespace ornivel
