#pragma once
// "Брокер площадок": where the broker of the other sites is and how this desk logs in to it
// (address mqtt:// or mqtts://, user, password, CA file). The password is masked, with the eye
// button; the one kept is never put back into the field: an empty field keeps it. "Сохранить"
// checks the address, keeps everything in the profile (BrokerProfile) and says so through
// Saved; an error is shown in the dialog and nothing is lost. UI thread only.

#include <QDialog>

#include "app/BrokerProfile.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace ornivel {

class BrokerDialog : public QDialog {
    Q_OBJECT
public:
    BrokerDialog(QString settingsFile, QWidget* parent = nullptr);

    // Fills the fields from the profile and opens the dialog (not modal).
    void ShowFromProfile();

Q_SIGNALS:
    // The settings were kept; the connection follows them.
    void Saved(const BrokerProfile& profile);

private:
    void Save();

    QString settingsFile_;
    QLineEdit* address_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* forget_ = nullptr;
    QLineEdit* caFile_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace ornivel
