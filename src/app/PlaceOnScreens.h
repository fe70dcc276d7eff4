#pragma once
// Where a stored window frame goes on the screens there are now. Window-free: the screens'
// available areas are given, so a test can lay out any desk.

#include <QList>
#include <QRect>

namespace ornivel {

// The frame as stored when enough of it lies on one screen to take hold of it (at least
// 200 by 100 pixels, or the whole frame when it is smaller) and it is no larger than the screen
// that shows most of it; otherwise moved onto that screen (the nearest one when none shows any
// of it), and shrunk to it where it is larger, so that the whole frame lies on the screen. No
// screens: as stored.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& screens);

} // namespace ornivel
