#include "app/ui/Aboutfrm.h"

#include <QLabel>

#include "app/ui/BrandPicture.h"

namespace ornivel {

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(604, 328);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    // The LED name below the version line, so the line stands on the plain background.
    picture->setPixmap(BrandPicture(size(), 0.42));
    picture->setScaledContents(true);
    Label1 = new QLabel(QStringLiteral("Версия: 1.000"), this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: #D0D0D0; background: transparent;"));
    Label1->move(464, 120);
    Label1->resize(130, 20);
}

} // namespace ornivel
