#pragma once
// Base of the program's dialogs: a dialog in the program's dark look.

#include <QDialog>

namespace ornivel {

class TDialogRibbForm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogRibbForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

} // namespace ornivel
