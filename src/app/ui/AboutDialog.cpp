/*
 * Builds a fixed 604 by 328 window whose whole face is one BrandPicture pixmap, with the version
 * text laid over it at hand-set coordinates.
 */
#include "app/ui/AboutDialog.h"

#include <QLabel>

#include "app/ui/BrandPicture.h"

namespace ornivel {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(604, 328);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    // The LED name below the version line, so the line stands on the plain background.
    picture->setPixmap(BrandPicture(size(), 0.42));
    picture->setScaledContents(true);
    // Made after the picture label: later siblings are stacked above earlier ones, so in the other
    // order the pixmap would cover the text.
    VersionLabel = new QLabel(QStringLiteral("Версия: 1.000"), this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    VersionLabel->setFont(f);
    VersionLabel->setStyleSheet(QStringLiteral("color: #D0D0D0; background: transparent;"));
    VersionLabel->move(464, 120);
    VersionLabel->resize(130, 20);
}

} // namespace ornivel
