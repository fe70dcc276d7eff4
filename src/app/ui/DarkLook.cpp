/*
 * Gives the whole application a Fusion style with a dark palette. DarkStyle passes drawing on to
 * Fusion except for check box and radio button indicators, which it paints itself. ApplyDarkLook
 * installs that style and then the palette, whose Base and Highlight colours the indicators take
 * up again through the style option.
 */
#include "app/ui/DarkLook.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace ornivel {
namespace {

// Fusion with check boxes and radio buttons drawn to be seen on a dark face: a light rim on
// every box and circle, and a bold mark in the highlight colour when checked.
class DarkStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style handed to it.
    DarkStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Draws the two indicators from the option alone: state flags choose rim, mark and focus, and
    // the palette gives the colours. Everything else leaves at the first test.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool partial = option->state & State_NoChange;
        const QPalette& pal = option->palette;
        const QColor rim = enabled ? QColor(0xB8, 0xB8, 0xB8) : QColor(0x70, 0x70, 0x70);
        // When disabled, the mark takes the dull rim colour, so a checked box stays readable but
        // does not look active.
        const QColor mark = enabled ? pal.color(QPalette::Highlight).lighter(150) : rim;
        // The inset leaves room for the outline: a pen 1.5 wide reaches 0.75 beyond the shape and
        // would be cut off at the edge of the rectangle.
        QRectF r = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const double side = qMin(r.width(), r.height());
        // Makes the shape a centred square whatever the rectangle: 13 by 17 shrinks to 10 by 14,
        // so the side is 10.
        r = QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Focus is shown by the rim taking the mark's colour; no separate focus frame is drawn
        // here.
        painter->setPen(QPen((option->state & State_HasFocus) ? mark : rim, 1.5));
        painter->setBrush(pal.color(QPalette::Base));
        if (element == PE_IndicatorRadioButton) {
            painter->drawEllipse(r);
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                painter->drawEllipse(r.center(), side * 0.27, side * 0.27);
            }
        } else {
            painter->drawRoundedRect(r, 2, 2);
            // The stroke and the points below are shares of the side, so the mark keeps its
            // proportions at any size. A side of 10 gives a stroke of 1.6.
            painter->setPen(QPen(mark, side * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (on) {
                painter->drawPolyline(QPolygonF{r.topLeft() + QPointF(side * 0.22, side * 0.52),
                                                r.topLeft() + QPointF(side * 0.42, side * 0.72),
                                                r.topLeft() + QPointF(side * 0.78, side * 0.28)});
            } else if (partial) {
                // A short bar stands for the partly checked state.
                painter->drawLine(r.topLeft() + QPointF(side * 0.25, side * 0.5),
                                  r.topLeft() + QPointF(side * 0.75, side * 0.5));
            }
        }
        painter->restore();
    }
};

} // namespace

// QApplication takes ownership of the style. Changing the style can reset the palette, so the
// palette is set last.
void ApplyDarkLook(QApplication& app) {
    app.setStyle(new DarkStyle);
    QPalette p;
    const QColor window(0x2B, 0x2B, 0x2B);
    const QColor base(0x1E, 0x1E, 0x1E);
    const QColor text(0xE6, 0xE6, 0xE6);
    const QColor disabled(0x80, 0x80, 0x80);
    const QColor highlight(0x3D, 0x6F, 0xB0);
    // setColor without a group writes the active, inactive and disabled colours together. The
    // disabled overrides at the end must therefore come after these lines, or they would be lost.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Differs from Base, which is what makes alternating table rows visible.
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3A));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x50, 0x3C));
    p.setColor(QPalette::Link, QColor(0x7A, 0xB0, 0xFF));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    // Disabled fields take the window colour and so sink into the background.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    app.setPalette(p);
}

} // namespace ornivel
