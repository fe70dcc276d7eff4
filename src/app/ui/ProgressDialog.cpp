/*
 * Builds a fixed-size window with a percentage label above a bar, both public for outside code to
 * update.
 */
#include "app/ui/ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>

namespace ornivel {

// CustomizeWindowHint drops the default title-bar buttons, so the title stands without a close
// button.
ProgressDialog::ProgressDialog(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QStringLiteral("Статус выполения"));
    setFixedSize(321, 67);
    PercentLabel = new QLabel(QStringLiteral("Выполнено 0%"), this);
    PercentLabel->setGeometry(8, 6, 305, 18);
    PercentLabel->setAttribute(Qt::WA_TranslucentBackground);
    Bar = new QProgressBar(this);
    Bar->setGeometry(8, 27, 305, 17);
    Bar->setTextVisible(false);
}

} // namespace ornivel
