#pragma once
// The picture of the splash and about windows: the program's name lit on a dot-matrix board.

#include <QPixmap>
#include <QSize>

namespace ornivel {

QPixmap BrandPicture(QSize size);

} // namespace ornivel
