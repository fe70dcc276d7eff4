/*
 * Paints a vertical gradient, the name as a grid of round LEDs, and a caption below it, all scaled
 * to the size asked for.
 */
#include "app/ui/BrandPicture.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace ornivel {

QPixmap BrandPicture(QSize size, double logoTop) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(0x24, 0x24, 0x28));
    bg.setColorAt(1, QColor(0x0C, 0x0C, 0x0E));
    // A new pixmap has undefined content, so the fill must cover all of it before anything else is
    // drawn.
    p.fillRect(pm.rect(), bg);

    // The name drawn into a coarse mask, then every mask pixel shown as one LED.
    constexpr int kCols = 64;
    constexpr int kRows = 16;
    QImage mask(kCols, kRows, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The inner block ends this painter before the mask is read pixel by pixel.
        QPainter m(&mask);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(14);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        m.setFont(f);
        m.setPen(Qt::white);
        m.drawText(mask.rect(), Qt::AlignCenter, QStringLiteral("Ornivel"));
    }
    // The smaller pitch wins, so the grid fits both ways. For 604 by 328: 8.49 across, 8.2 down,
    // so 8.2 is used and the 64 columns take 524.8, leaving 39.6 on each side.
    const double pitch = qMin(size.width() * 0.9 / kCols, size.height() * 0.4 / kRows);
    const double left = (size.width() - pitch * kCols) / 2;
    const double top = size.height() * logoTop;
    p.setPen(Qt::NoPen);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            const bool lit = qGray(mask.pixel(x, y)) > 127;
            p.setBrush(lit ? QColor(0xFF, 0x30, 0x20) : QColor(0x38, 0x38, 0x38));
            // A radius of 0.38 of the pitch leaves a gap of 0.24 between neighbouring dots.
            p.drawEllipse(QPointF(left + (x + 0.5) * pitch, top + (y + 0.5) * pitch), pitch * 0.38,
                          pitch * 0.38);
        }
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    QFont caption = p.font();
    caption.setPixelSize(qMax(12, size.height() / 22));
    p.setFont(caption);
    p.drawText(QRectF(0, top + kRows * pitch + pitch, size.width(), caption.pixelSize() * 2),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Сообщения для светодиодных табло"));
    return pm;
}

} // namespace ornivel
