#include "app/ui/SplashWindow.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/ui/BrandPicture.h"
#include "selfupdate/WebAddress.h"

namespace ornivel {

SplashWindow::SplashWindow(const QUrl& makerUrl)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    , makerUrl_(makerUrl) {
    setFixedSize(661, 366);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setPixmap(BrandPicture(size()));
    picture->setScaledContents(true);

    // The link opens the address itself, never a link target taken from the text.
    SiteLink = new QLabel(this);
    SiteLink->setText(QStringLiteral("<a href=\"#\" style=\"color: grey;\">%1</a>")
                          .arg(makerUrl.toDisplayString().toHtmlEscaped()));
    SiteLink->setStyleSheet(QStringLiteral("background: transparent;"));
    SiteLink->setCursor(Qt::PointingHandCursor);
    SiteLink->move(296, 300);
    SiteLink->adjustSize();
    connect(SiteLink, &QLabel::linkActivated, this, &SplashWindow::OpenSite);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    CloseTimer.setSingleShot(true);
    CloseTimer.setInterval(2000);
    connect(&CloseTimer, &QTimer::timeout, this, &SplashWindow::Timer1Timer);
    CloseTimer.start();
}

void SplashWindow::Timer1Timer() {
    CloseTimer.stop();
    fired_ = true;
}

void SplashWindow::OpenSite() {
    // A settings file could name any scheme; only a web address goes to the browser.
    if (IsWebAddress(makerUrl_))
        QDesktopServices::openUrl(makerUrl_);
}

} // namespace ornivel
