/*
 * Builds the fixed-size about window entirely in its constructor, a picture filling the dialog
 * with the version text over it; both labels are children of the dialog, which deletes them.
 */
#include "app/Aboutfrm.h"

#include <QLabel>

#include "app/BrandPicture.h"

namespace ornivel {

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(604, 328);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setPixmap(BrandPicture(size()));
    picture->setScaledContents(true);
    // Created after the picture, so it stacks above it.
    Label1 = new QLabel(QStringLiteral("Версия: 1.000"), this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: #A0A0A0; background: transparent;"));
    Label1->move(464, 120);
    Label1->resize(130, 20);
}

} // namespace ornivel
