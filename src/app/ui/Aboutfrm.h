#pragma once
// The about window: the program's picture and its version. Created once and reused; closing it
// only hides it.

#include <QDialog>

class QLabel;

namespace ornivel {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    QLabel* Label1;
};

} // namespace ornivel
