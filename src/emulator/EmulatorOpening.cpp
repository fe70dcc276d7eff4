#include "emulator/EmulatorOpening.h"

#include <algorithm>

#include "messages/BoardKinds.h"

namespace ornivel {

EmulatorWindowKind ChooseEmulatorWindow(bool editorActive, bool boardTabActive, int boardHeight) {
    if (!editorActive || !boardTabActive)
        return EmulatorWindowKind::None;
    return boardHeight == kHeight16 ? EmulatorWindowKind::Rows16 : EmulatorWindowKind::Rows8;
}

namespace {

// The frame moved the least distance that brings it inside the area (its top-left corner when
// it is larger).
QRect Inside(QRect frame, const QRect& area) {
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

} // namespace

QPoint PlaceBeside(const QRect& owner, const QSize& window, const QRect& area) {
    const QRect right(QPoint(owner.right() + 1, owner.top()), window);
    const QRect sides[] = {
        right,
        QRect(QPoint(owner.left() - window.width(), owner.top()), window),
        QRect(QPoint(owner.left(), owner.bottom() + 1), window),
        QRect(QPoint(owner.left(), owner.top() - window.height()), window),
    };
    for (const QRect& side : sides) {
        const QRect placed = Inside(side, area);
        if (area.contains(placed) && !placed.intersects(owner))
            return placed.topLeft();
    }
    // Over the owner's lower right corner: its ribbon of commands stays in view.
    return Inside(QRect(QPoint(owner.right() + 1 - window.width(),
                               owner.bottom() + 1 - window.height()),
                        window),
                  area)
        .topLeft();
}

} // namespace ornivel
