#pragma once
// The splash window shown while the program starts: the program's picture and a link to the
// maker's web address. Its timer fires once, 2000 ms after creation. UI thread only.

#include <QTimer>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace ornivel {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(const QUrl& makerUrl);

    // True once Timer1 has fired.
    bool TimerFired() const { return fired_; }

    QTimer Timer1;

private:
    void Timer1Timer();
    void Label4Click();

    QLabel* Label4;
    QUrl makerUrl_;
    bool fired_ = false;
};

} // namespace ornivel
