#pragma once
// The picture of the splash and about windows: the program's name lit on a dot-matrix board.

#include <QPixmap>
#include <QSize>

namespace ornivel {

// logoTop: where the lit name begins, as a share of the height.
QPixmap BrandPicture(QSize size, double logoTop = 0.22);

} // namespace ornivel
