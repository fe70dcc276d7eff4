/*
 * Turns a board's size in dots and a zoom into pixel sizes, LED centres and caption text for the
 * emulator windows. ScaleOf gives the cell and point sizes, ClientSize multiplies the cell by the
 * dot counts and adds the button panel, and FitScale tries those sizes against the available area.
 * The centre functions then place one x, y pair per LED inside the resulting panel. Everything is
 * computed from the arguments, so no state is kept between calls.
 */
#include "emulator/LedLayout.h"

#include <algorithm>

#include "emulator/RowImage.h"
#include "emulator/StringEmu16Engine.h"
#include "messages/BoardText.h"

namespace ornivel {

namespace {

constexpr int kRows16 = StringEmu16Engine::kRows;

QString ModelCaption(int widthDots, const QString& height) {
    return QStringLiteral("Табло модель : КВЛ-xxx-") + QString::number(widthDots) + height;
}

} // namespace

QString EmulatorCaption8(int widthDots, int boardType, int rowCount) {
    return ModelCaption(widthDots, boardType == kTextScreen
                                       ? QStringLiteral("x8x") + QString::number(rowCount)
                                       : QStringLiteral("x8"));
}

QString EmulatorCaption16(int widthDots) {
    return ModelCaption(widthDots, QStringLiteral("x16"));
}

QString FrameTimeCaption(double seconds) {
    return QStringLiteral("Время: ") + QString::number(seconds);
}

// An out-of-range zoom is clamped first, so the result's zoom is a valid combo value. Zoom 4 gives
// cell 8 and point 4 for Rows8, cell 6 and point 4 for Rows16.
LedScale ScaleOf(LedBoard board, int zoom) {
    zoom = std::clamp(zoom, 1, kMaxZoom);
    return {zoom, board == LedBoard::Rows8 ? 2 * zoom : zoom + 2, zoom};
}

QSize ClientSize(LedScale scale, int columns, int rows, int minWidth) {
    return {std::max(scale.cell * columns, minWidth), scale.cell * rows + kButtonPanelHeight};
}

// Width arrives in bytes of 8 dots: 16 bytes, one line and zoom 4 give 1024 x 111 pixels, 64 for
// the LEDs and 47 for the buttons.
QSize ClientSize8(int widthBytes, int rowCount, int zoom) {
    return ClientSize(ScaleOf(LedBoard::Rows8, zoom), 8 * widthBytes, RowImage::kRows * rowCount);
}

QSize ClientSize16(int widthDots, int zoom) {
    return ClientSize(ScaleOf(LedBoard::Rows16, zoom), widthDots, kRows16);
}

LedScale FitScale(LedBoard board, int zoom, int columns, int rows, QSize available, int minWidth) {
    const auto fits = [&](LedScale s) {
        const QSize size = ClientSize(s, columns, rows, minWidth);
        return size.width() <= available.width() && size.height() <= available.height();
    };
    // Counting down makes the first zoom that fits the largest one.
    for (int z = std::clamp(zoom, 1, kMaxZoom); z >= 1; --z)
        if (fits(ScaleOf(board, z)))
            return ScaleOf(board, z);
    const int byWidth = available.width() / std::max(columns, 1);
    const int byHeight = (available.height() - kButtonPanelHeight) / std::max(rows, 1);
    // The lower bound also covers a zero or negative quotient, as when the available height is
    // less than the button panel.
    const int cell = std::clamp(std::min(byWidth, byHeight), 1, ScaleOf(board, 1).cell);
    return {1, cell, std::max(1, cell - 1)};
}

std::vector<float> LedCentres8(int pw, int ph, int widthDots, int rowCount) {
    const int columns = widthDots;
    // Lines start a whole number of pixels apart, while the dot pitch inside a line may be
    // fractional.
    const int band = ph / rowCount;
    // The origin, the panel's centre, is on a whole pixel.
    const int halfWidth = pw / 2;
    const int halfHeight = ph / 2;
    const float left = float(-halfWidth) + float(pw) / float(2 * widthDots);
    const float columnStep = float(pw) / float(widthDots);
    const float rowStep = float(ph) / float(8 * rowCount);
    std::vector<float> xy;
    xy.reserve(std::size_t(2 * columns * RowImage::kRows * rowCount));
    for (int r = 0; r < rowCount; ++r) {
        const float top = float(halfHeight - r * band) - float(ph) / float(16 * rowCount);
        // LedMatrixView pairs centres with picture bytes by index, so this nesting must stay row
        // first, then column.
        for (int q = 0; q < RowImage::kRows; ++q) {
            for (int c = 0; c < columns; ++c) {
                xy.push_back(left + float(c) * columnStep);
                xy.push_back(top - float(q) * rowStep);
            }
        }
    }
    return xy;
}

std::vector<float> LedCentres16(int pw, int ph, int widthDots, int cellPixels) {
    const float cell = float(cellPixels);
    // The origin, the panel's centre, is on a whole pixel; the first LED sits half a cell in
    // from the edge, measured from that whole-pixel half.
    const int halfWidth = pw / 2;
    const int halfHeight = ph / 2;
    // With 128 dots at cell 6 the panel is 768 x 96, so the first LED is at (-381, 45).
    const float left = float(-halfWidth) + float(halfWidth) / float(widthDots);
    const float top = float(halfHeight) - float(halfHeight) * 0.0625f;
    std::vector<float> xy;
    xy.reserve(std::size_t(2 * kRows16 * widthDots));
    for (int i = 0; i < kRows16; ++i) {
        for (int j = 0; j < widthDots; ++j) {
            xy.push_back(left + float(j) * cell);
            xy.push_back(top - float(i) * cell);
        }
    }
    return xy;
}

std::vector<float> LedCentres(LedBoard board, int pw, int ph, int columns, int dotRows, int cell) {
    // Rows8 takes its pitch from the panel size and ignores cell; the minimum of one line keeps
    // LedCentres8 from dividing by zero.
    if (board == LedBoard::Rows8)
        return LedCentres8(pw, ph, columns, std::max(1, dotRows / RowImage::kRows));
    return LedCentres16(pw, ph, columns, cell);
}

// No button panel is deducted here, unlike FitScale. 128 x 16 LEDs in 1000 x 100 pixels allow 7 by
// width and 6 by height, giving cell 6 and point 4.
LedScale FitStrip(int columns, int rows, QSize available) {
    const int byWidth = available.width() / std::max(columns, 1);
    const int byHeight = available.height() / std::max(rows, 1);
    const int cell = std::clamp(std::min(byWidth, byHeight), 1, 2 * kMaxZoom);
    const int point = std::max(1, cell * 3 / 4);
    return {std::clamp(point, 1, kMaxZoom), cell, point};
}

} // namespace ornivel
