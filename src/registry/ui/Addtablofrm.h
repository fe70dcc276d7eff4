#pragma once
// The add/setup dialog of a board. Created once and reused: it keeps what it held when it was
// last closed, except what the opening command sets. The enabling rules run on every change, so
// the enabled states always follow the values. The confirm button closes the dialog only when
// every field holds what it must; otherwise the dialog names the bad field in a message and
// stays open with what the operator typed. UI thread only.

#include <QDialog>

#include "registry/TabloForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ornivel {

class PortComboBox;
class SerialPortList;

class TAddTabloForm : public QDialog {
    Q_OBJECT
public:
    // ports: the system's serial ports, read again each time the port list drops down.
    explicit TAddTabloForm(const SerialPortList& ports, QWidget* parent = nullptr);

    // What the dialog is opened for: its title and the confirm button's caption.
    enum class Purpose { Add, Setup };
    void SetPurpose(Purpose purpose);

    // What the dialog holds, field by field, and filling it.
    TabloFormInput Input() const;
    void SetInput(const TabloFormInput& input);
    // The board's fields from the last confirmed use.
    const TabloFields& Fields() const { return fields_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The enabling rules, one per control that drives them.
    void edtTypeChange();
    void edtMode1Click();
    void edtIsUseModemPropertiesChange();
    void EdtIsUseRadioPropertiesChange();
    QLineEdit* FieldEdit(TabloFormField field) const;

    // The controls, each named after its field (the object name) for the dialog's tests.
    QLineEdit* edtName;
    QComboBox* edtType;
    QRadioButton* edtMode1; // "TCP/IP"
    QLineEdit* edtIPAdress;
    QLineEdit* edtTCPPort;  // the board's own TCP port; empty: the common one
    QRadioButton* edtMode2; // "Порт COM"
    PortComboBox* edtComPort;
    QCheckBox* edtIsUseModem;
    QCheckBox* EdtIsUseRadio;
    QLineEdit* edtNumberPhone;
    QComboBox* edtHeight;
    QLineEdit* edtWidth;
    QLineEdit* edtCountString;
    QCheckBox* edtIsBlueTooth;
    QLineEdit* edtNameBlueTooth;
    QLineEdit* edtPassBlueTooth;
    QCheckBox* edtIsVisibleb;
    QPushButton* cxButton1; // confirms; its caption follows the purpose
    QPushButton* cxButton2; // "Отмена"

    TabloFields fields_;
};

} // namespace ornivel
