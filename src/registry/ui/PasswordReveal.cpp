/*
 * Masks a line edit and adds a checkable action whose toggled signal drives echo mode, icon and
 * tooltip together. Closing the dialog unticks that action, so masking again takes the same path
 * as a click.
 */
#include "registry/ui/PasswordReveal.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace ornivel {
namespace {

// An eye, struck through while the password is shown (a click masks it again).
QIcon EyeIcon(bool shown) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xE0, 0xE0, 0xE0);
    p.setPen(QPen(ink, 2.5));
    QPainterPath lids;
    // A curve reaches halfway to its control point: the upper lid peaks at y = 9.5 and the lower
    // at 22.5, leaving room for the pupil from 11.5 to 20.5.
    lids.moveTo(3, 16);
    lids.quadTo(16, 3, 29, 16);
    lids.quadTo(16, 29, 3, 16);
    p.drawPath(lids);
    p.setBrush(ink);
    p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    if (shown) {
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 26), QPointF(26, 6));
    }
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

} // namespace

void AddPasswordReveal(QLineEdit* edit, QDialog* dialog) {
    edit->setEchoMode(QLineEdit::Password);
    QAction* reveal = edit->addAction(EyeIcon(false), QLineEdit::TrailingPosition);
    reveal->setCheckable(true);
    reveal->setToolTip(QStringLiteral("Показать пароль на экране"));
    QObject::connect(reveal, &QAction::toggled, edit, [edit, reveal](bool on) {
        edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setIcon(EyeIcon(on));
        reveal->setToolTip(on ? QStringLiteral("Скрыть пароль")
                              : QStringLiteral("Показать пароль на экране"));
    });
    // Each opening starts masked again.
    QObject::connect(dialog, &QDialog::finished, reveal, [reveal] { reveal->setChecked(false); });
}

} // namespace ornivel
