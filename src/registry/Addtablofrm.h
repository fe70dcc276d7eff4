#pragma once
// The add/setup dialog of a board. Created once and reused: it keeps what it held when it was
// last closed, except what the opening command sets. The enabling rules run on every change, so
// the enabled states always follow the values. UI thread only.

#include <QDialog>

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

    QLineEdit* edtName;
    QComboBox* edtType;
    QRadioButton* edtMode1; // "TCP/IP"
    QLineEdit* edtIPAdress;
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
    QPushButton* cxButton1; // confirms; its caption is set by the opening command
    QPushButton* cxButton2; // "Отмена"

    void edtTypeChange();
    void edtMode1Click();
    void edtIsUseModemPropertiesChange();
    void EdtIsUseRadioPropertiesChange();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace ornivel
