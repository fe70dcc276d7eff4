#pragma once
// The progress window of long work (the update download). Created once and reused.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace ornivel {

class TProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);
    QProgressBar* ProgressBar1;
    QLabel* cxLabel1;
};

} // namespace ornivel
