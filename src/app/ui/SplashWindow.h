#pragma once
// The splash window shown while the program starts: the program's picture and a link to the
// maker's web address. Its timer fires once, 2000 ms after creation. UI thread only.

#include <QTimer>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace ornivel {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QUrl& makerUrl);

    // True once CloseTimer has fired.
    bool TimerFired() const { return fired_; }

    QTimer CloseTimer;

private:
    void Timer1Timer();
    void OpenSite();

    QLabel* SiteLink;
    QUrl makerUrl_;
    bool fired_ = false;
};

} // namespace ornivel
