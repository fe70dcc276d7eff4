/*
 * Paints the command icons with QPainter and loads the program's own icon from picture files.
 * CommandIcon makes a transparent pixmap for each size, scales the painter so that a canvas of 32
 * x 32 units fills it, and lets Paint choose the shapes for the kind asked for. The shapes come
 * from small helpers that work in canvas units and share the colours below. A helper leaves its
 * pen and brush behind in the painter, so the next one sets what it needs before drawing.
 */
#include "app/ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace ornivel {
namespace {

const QColor kInk(0xE8, 0xE8, 0xE8);
const QColor kAccent(0xFF, 0x50, 0x3C); // the LED red of the boards
const QColor kBlue(0x5A, 0xA0, 0xFF);
const QColor kGreen(0x6C, 0xD0, 0x6C);

// A board: a dark rectangle with a row of lit dots.
void Board(QPainter& p, const QRectF& r) {
    // The rectangle needs an outline and the dots must have none, hence the two pens.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(r, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // The spacing follows the height. For the 24 x 12 board at (2, 8), d is 3: dots of radius 1.2
    // stand at x = 5, 9.2, 13.4, 17.6 and 21.8, and the loop ends at 26, which is past 26 - 1.5.
    const double d = r.height() / 4;
    for (double x = r.left() + d; x < r.right() - d / 2; x += d * 1.4)
        p.drawEllipse(QPointF(x, r.center().y()), d / 2.5, d / 2.5);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // A unit vector along the arrow. The two points must differ, or this divides by zero.
    const QPointF dir = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF side(-dir.y(), dir.x());
    QPainterPath head;
    // The tip lies 3 units past the end point and the base 6 units before it. From (16, 2) to (16,
    // 13) the tip is at (16, 16) and the base corners are at (10, 7) and (22, 7).
    head.moveTo(to + dir * 3);
    head.lineTo(to - dir * 6 + side * 6);
    head.lineTo(to - dir * 6 - side * 6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

void Page(QPainter& p, const QRectF& r) {
    QPainterPath page;
    page.moveTo(r.topLeft());
    // The top right corner is cut off by 7 units, so the rectangle must be larger than that both
    // ways.
    page.lineTo(r.right() - 7, r.top());
    page.lineTo(r.right(), r.top() + 7);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.5));
    // Nearly transparent (alpha 40 of 255), so what lies under the page shows through: the first
    // page of the copy icon, the board of the clipboard.
    p.setBrush(QColor(0xF4, 0xF4, 0xF4, 40));
    p.drawPath(page);
}

void Plus(QPainter& p, QPointF c, const QColor& color) {
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
    p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
}

void Cross(QPainter& p, QPointF c, double r, const QColor& color) {
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void Refresh(QPainter& p) {
    p.setPen(QPen(kBlue, 3));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at 30 degrees and runs 280, to 310, which leaves a gap of 80 degrees on the right
    // for the arrow head.
    p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 280 * 16);
    Arrow(p, QPointF(24, 6), QPointF(25, 14), kBlue);
}

void Info(QPainter& p) {
    p.setPen(QPen(kBlue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    // A point takes its shape from the pen: with the round cap it is a disc 3 units across.
    p.drawPoint(QPointF(16, 10));
    p.drawLine(QPointF(16, 15), QPointF(16, 23));
}

void Folder(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xE0, 0xB0, 0x50));
    p.drawRect(QRectF(3, 9, 26, 18));
    p.drawRect(QRectF(3, 6, 10, 3));
}

void Diskette(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(QRectF(9, 4, 14, 9));
    p.drawRect(QRectF(8, 18, 16, 10));
}

void Scissors(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 20, 8, 8));
    p.drawEllipse(QRectF(19, 20, 8, 8));
    p.drawLine(QPointF(11, 21), QPointF(22, 4));
    p.drawLine(QPointF(21, 21), QPointF(10, 4));
}

void Clipboard(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xB0, 0x80, 0x50));
    p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
    Page(p, QRectF(12, 11, 16, 18));
}

void ClockFace(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
}

void Gear(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The origin moves to the centre so that each turn goes around it. Eight turns of 45 degrees
    // make the teeth and bring the axes back to where they began.
    p.translate(16, 16);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -14, 5, 6));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 9, 9);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(QPointF(0, 0), 4, 4);
    // This drops the whole transform, CommandIcon's scale included. Nothing in canvas units can be
    // drawn after a gear in the same icon.
    p.resetTransform();
}

void PlayOnBoard(QPainter& p) {
    Board(p, QRectF(2, 6, 28, 14));
    QPainterPath play;
    play.moveTo(12, 20);
    play.lineTo(24, 26);
    play.lineTo(12, 32);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPath(play);
}

void Plug(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 10, 20, 12), 3, 3);
    p.drawLine(QPointF(12, 22), QPointF(12, 28));
    p.drawLine(QPointF(20, 22), QPointF(20, 28));
    Plus(p, QPointF(16, 16), kGreen);
}

void PortList(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    for (int y : {8, 16, 24})
        p.drawLine(QPointF(12, y), QPointF(28, y));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    for (int y : {8, 16, 24})
        p.drawEllipse(QPointF(6, y), 3, 3);
}

// A table of boards: a header row and three rows, each with a state mark.
void BoardGrid(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 4, 26, 24));
    p.drawLine(QPointF(3, 10), QPointF(29, 10));
    p.drawLine(QPointF(11, 4), QPointF(11, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    for (int y : {14, 19, 24})
        p.drawEllipse(QPointF(7, y), 2, 2);
}

// Draws the icon on a 32 x 32 canvas.
void Paint(QPainter& p, IconKind kind) {
    // There is no default, so a compiler that checks switches over enums can point at a kind
    // without a case. Such a kind would leave the pixmap transparent.
    switch (kind) {
    case IconKind::AddBoard:
        Board(p, QRectF(2, 8, 24, 12));
        return Plus(p, QPointF(24, 24), kGreen);
    case IconKind::DeleteBoard:
        Board(p, QRectF(2, 8, 24, 12));
        return Cross(p, QPointF(24, 24), 4, kAccent);
    case IconKind::CheckUpdate:
        return Refresh(p);
    case IconKind::About:
        return Info(p);
    case IconKind::NewDocument:
        Page(p, QRectF(6, 3, 20, 26));
        return Plus(p, QPointF(16, 17), kGreen);
    case IconKind::OpenDocument:
        return Folder(p);
    case IconKind::SaveDocument:
        return Diskette(p);
    case IconKind::Cut:
        return Scissors(p);
    case IconKind::Copy:
        Page(p, QRectF(4, 3, 16, 20));
        return Page(p, QRectF(12, 9, 16, 20));
    case IconKind::Paste:
        return Clipboard(p);
    case IconKind::SendToBoard:
        Board(p, QRectF(2, 18, 28, 12));
        return Arrow(p, QPointF(16, 2), QPointF(16, 13), kGreen);
    case IconKind::ReadFromBoard:
        Board(p, QRectF(2, 18, 28, 12));
        return Arrow(p, QPointF(16, 14), QPointF(16, 4), kBlue);
    case IconKind::SendTime:
        return ClockFace(p);
    case IconKind::BoardSettings:
        return Gear(p);
    case IconKind::RunEmulator:
        return PlayOnBoard(p);
    case IconKind::CloseWindow:
        return Cross(p, QPointF(16, 16), 8, kInk);
    case IconKind::PortSet:
        return Plug(p);
    case IconKind::PortChoose:
        return PortList(p);
    case IconKind::BoardTable:
        return BoardGrid(p);
    }
}

} // namespace

QIcon CommandIcon(IconKind kind) {
    QIcon icon;
    // Drawn at every size a button may ask for, up to a large icon at twice the scale, so
    // that no icon is shown smaller than asked or enlarged from a small picture.
    for (int size : {16, 24, 32, 48, 64, 96}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        Paint(p, kind);
        // Painting has to be over before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    // The size is part of the file name: 48 gives ornivel-48.png. A size added to
    // kProgramIconSizes therefore needs its picture among the resources.
    for (int size : kProgramIconSizes)
        icon.addFile(QStringLiteral(":/icons/ornivel-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace ornivel
