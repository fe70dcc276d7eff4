#pragma once
// The progress window of long work (the update download). Created once and reused.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace ornivel {

class ProgressDialog : public QWidget {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent = nullptr);
    QProgressBar* Bar;
    QLabel* PercentLabel;
};

} // namespace ornivel
