#include "emulator/LedLayout.h"

#include "emulator/RowImage.h"
#include "emulator/StringEmu16Engine.h"
#include "messages/BoardText.h"

namespace ornivel::emulator {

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

QString WithVsync(const QString& caption) {
    return caption + QStringLiteral(" режим Vsync");
}

QString FrameTimeCaption(double seconds) {
    return QStringLiteral("Время: ") + QString::number(seconds);
}

QSize ClientSize8(int widthBytes, int rowCount, int zoom) {
    return {8 * widthBytes * zoom * 2, zoom * 2 * RowImage::kRows * rowCount + kButtonPanelHeight};
}

QSize ClientSize16(int widthDots, int zoom) {
    return {(zoom + 2) * widthDots, (zoom + 2) * kRows16 + kButtonPanelHeight};
}

std::vector<float> LedCentres8(int pw, int ph, int widthBytes, int rowCount) {
    const int columns = 8 * widthBytes;
    const int band = ph / rowCount;
    const float left = float(-(pw / 2)) + float(pw) / float(16 * widthBytes);
    const float columnStep = float(pw) / float(8 * widthBytes);
    const float rowStep = float(ph) / float(8 * rowCount);
    std::vector<float> xy;
    xy.reserve(std::size_t(2 * columns * RowImage::kRows * rowCount));
    for (int r = 0; r < rowCount; ++r) {
        const float top = float(ph / 2 - r * band) - float(ph) / float(16 * rowCount);
        for (int q = 0; q < RowImage::kRows; ++q) {
            for (int c = 0; c < columns; ++c) {
                xy.push_back(left + float(c) * columnStep);
                xy.push_back(top - float(q) * rowStep);
            }
        }
    }
    return xy;
}

std::vector<float> LedCentres16(int pw, int ph, int widthDots, int zoom) {
    const float cell = float(zoom + 2);
    const float left = float(-(pw / 2)) + float(pw / 2) / float(widthDots);
    const float top = float(ph / 2) - float(ph / 2) * 0.0625f;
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

} // namespace ornivel::emulator
