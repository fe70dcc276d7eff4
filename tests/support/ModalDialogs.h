#pragma once
// Answers the modal windows a window under test opens, from its own event loop: a test arms one
// of these, then triggers what opens the window.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace ornivel::test {

// Runs `act` on the next modal window (a message box when boxOnly) once it is shown.
inline void OnNextModal(std::function<void(QWidget*)> act, bool boxOnly = false) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, boxOnly] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (!boxOnly || qobject_cast<QMessageBox*>(modal))) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Clicks `answer` on the next message box, keeping its text in *text when given.
inline void AnswerMessageBox(QMessageBox::StandardButton answer, QString* text = nullptr) {
    OnNextModal(
        [answer, text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            if (text)
                *text = box->text();
            box->button(answer)->click();
        },
        true);
}

// While it lives, every message box that comes up is answered OK and its text kept.
class AnsweredBoxes {
public:
    AnsweredBoxes() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts_ << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }
    const QStringList& Texts() const { return texts_; }

private:
    QTimer timer_;
    QStringList texts_;
};

} // namespace ornivel::test
