/*
 * Decides whether a stored frame can stay where it is or must move. One pass picks the screen that
 * shows most of it, or the closest one; a second test asks whether some screen shows enough to
 * grab, and only when that or the size fails is the frame shrunk and pushed inside the picked
 * screen.
 */
#include "app/PlaceOnScreens.h"

#include <algorithm>
#include <limits>

namespace ornivel {
namespace {

constexpr int kGripWidth = 200;
constexpr int kGripHeight = 100;

// Squared distance between the two rectangles' nearest points (0 when they meet).
qint64 Gap(const QRect& a, const QRect& b) {
    // A negative difference means the spans overlap on this axis, so it counts as 0.
    const qint64 dx = qMax(0, qMax(a.left() - b.right(), b.left() - a.right()));
    const qint64 dy = qMax(0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
    return dx * dx + dy * dy;
}

} // namespace

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return frame;
    const int needW = qMin(frame.width(), kGripWidth);
    const int needH = qMin(frame.height(), kGripHeight);
    const QRect* nearest = &screens.front();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& s : screens) {
        // The largest part seen wins; among screens it does not touch, the closest.
        const QRect seen = frame.intersected(s);
        // Overlap scores below zero and distance above it, so the lowest score prefers a touched
        // screen; a tie keeps the earlier one.
        const qint64 score = seen.isEmpty() ? Gap(frame, s) : -qint64(seen.width()) * seen.height();
        if (score < best) {
            best = score;
            nearest = &s;
        }
    }
    const QRect& s = *nearest;
    const bool fits = frame.width() <= s.width() && frame.height() <= s.height();
    const bool holdable = std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect seen = frame.intersected(screen);
        return seen.width() >= needW && seen.height() >= needH;
    });
    if (fits && holdable)
        return frame;
    QRect placed(frame.topLeft(), frame.size().boundedTo(s.size()));
    // right() is the last pixel inside, hence the + 1: on a screen 0 to 1919 a frame 800 wide gets
    // 1120 as its largest left. The shrinking above keeps the bounds in order.
    placed.moveLeft(qBound(s.left(), placed.left(), s.right() - placed.width() + 1));
    placed.moveTop(qBound(s.top(), placed.top(), s.bottom() - placed.height() + 1));
    return placed;
}

} // namespace ornivel
