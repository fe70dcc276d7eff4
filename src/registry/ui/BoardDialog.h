#pragma once
// The add/setup dialog of a board. Created once and reused: it keeps what it held when it was
// last closed, except what the opening command sets. The enabling rules run on every change, so
// the enabled states always follow the values. The confirm button closes the dialog only when
// every field holds what it must; otherwise the dialog names the bad field in a message and
// stays open with what the operator typed. UI thread only.

#include <QDialog>

#include "registry/BoardForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ornivel {

class PortComboBox;
class SerialPortList;

class BoardDialog : public QDialog {
    Q_OBJECT
public:
    // ports: the system's serial ports, read again each time the port list drops down.
    explicit BoardDialog(const SerialPortList& ports, QWidget* parent = nullptr);

    // What the dialog is opened for: its title and the confirm button's caption.
    enum class Purpose { Add, Setup };
    void SetPurpose(Purpose purpose);

    // What the dialog holds, field by field, and filling it.
    BoardFormInput Input() const;
    void SetInput(const BoardFormInput& input);
    // The board's fields from the last confirmed use.
    const BoardFields& Fields() const { return fields_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The enabling rules, one per control that drives them.
    void TypeChanged();
    void ModeChanged();
    void ModemChanged();
    void RadioChanged();
    QWidget* FieldWidget(BoardFormField field) const;
    // The constructor's steps.
    void CreateControls(const SerialPortList& ports, const BoardFields& initial);
    void NameControls();
    void LayOut();

    // The controls, each named after its field (the object name) for the dialog's tests.
    QLineEdit* NameEdit;
    QComboBox* TypeCombo;
    QRadioButton* TcpRadio; // "TCP/IP"
    QLineEdit* AddressEdit;
    QLineEdit* TcpPortEdit;    // the board's own TCP port; empty: the common one
    QRadioButton* SerialRadio; // "Порт COM"
    PortComboBox* SerialPortCombo;
    QCheckBox* ModemCheck;
    QCheckBox* RadioCheck;
    QLineEdit* PhoneEdit;
    QComboBox* HeightCombo;
    QLineEdit* WidthEdit;
    QLineEdit* LinesEdit;
    QCheckBox* BlueToothCheck;
    QLineEdit* BlueToothNameEdit;
    QLineEdit* BlueToothPasswordEdit;
    QCheckBox* PasswordVisibleCheck;
    QPushButton* ConfirmButton; // confirms; its caption follows the purpose
    QPushButton* CancelButton;  // "Отмена"

    BoardFields fields_;
};

} // namespace ornivel
