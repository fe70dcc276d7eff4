#pragma once
// Which emulator window the "Запустить" command opens, and where. Window-free; any thread.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace ornivel {

enum class EmulatorWindowKind { None, Rows8, Rows16 };

// None unless a message editor is active and a single board's tab is active; then the window
// for the board's Height index.
EmulatorWindowKind ChooseEmulatorWindow(bool editorActive, bool boardTabActive, int boardHeight);

// Where a window of the given frame size opens beside the owner's frame, wholly within the
// screen's available area: to the right of the owner where there is room, else to its left,
// below it, above it (level with the owner's edge, slid along it as far as the area needs).
// Where no side has the room, it goes over the owner's lower right corner, leaving the owner's
// top (its commands) in view.
QPoint PlaceBeside(const QRect& owner, const QSize& window, const QRect& area);

} // namespace ornivel
