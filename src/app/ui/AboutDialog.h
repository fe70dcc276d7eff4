#pragma once
// The about window: the program's picture and its version. Created once and reused; closing it
// only hides it.

#include <QDialog>

class QLabel;

namespace ornivel {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    QLabel* VersionLabel;
};

} // namespace ornivel
