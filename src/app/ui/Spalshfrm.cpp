#include "app/ui/Spalshfrm.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/ui/BrandPicture.h"
#include "selfupdate/WebAddress.h"

namespace ornivel {

TSplashForm::TSplashForm(const QUrl& makerUrl)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    , makerUrl_(makerUrl) {
    setFixedSize(661, 366);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setPixmap(BrandPicture(size()));
    picture->setScaledContents(true);

    // The link opens the address itself, never a link target taken from the text.
    Label4 = new QLabel(this);
    Label4->setText(QStringLiteral("<a href=\"#\" style=\"color: grey;\">%1</a>")
                        .arg(makerUrl.toDisplayString().toHtmlEscaped()));
    Label4->setStyleSheet(QStringLiteral("background: transparent;"));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->move(296, 300);
    Label4->adjustSize();
    connect(Label4, &QLabel::linkActivated, this, &TSplashForm::Label4Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1.setSingleShot(true);
    Timer1.setInterval(2000);
    connect(&Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);
    Timer1.start();
}

void TSplashForm::Timer1Timer() {
    Timer1.stop();
    fired_ = true;
}

void TSplashForm::Label4Click() {
    // A settings file could name any scheme; only a web address goes to the browser.
    if (IsWebAddress(makerUrl_))
        QDesktopServices::openUrl(makerUrl_);
}

} // namespace ornivel
