/*
 * Lays out a small tool window whose public label and bar start at zero and are advanced from
 * outside.
 */
#include "app/ui/Progressfrm.h"

#include <QLabel>
#include <QProgressBar>

namespace ornivel {

TProgressForm::TProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QStringLiteral("Статус выполения"));
    setFixedSize(321, 67);
    cxLabel1 = new QLabel(QStringLiteral("Выполнено 0%"), this);
    cxLabel1->setGeometry(8, 6, 305, 18);
    cxLabel1->setAttribute(Qt::WA_TranslucentBackground);
    ProgressBar1 = new QProgressBar(this);
    // The label ends at 6 + 18 = 24, three pixels above; side margins are 8, as 8 + 305 + 8 = 321.
    ProgressBar1->setGeometry(8, 27, 305, 17);
    ProgressBar1->setTextVisible(false);
}

} // namespace ornivel
