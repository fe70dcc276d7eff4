#pragma once
// An editable drop-down of serial port names that reads the system's list again each time it
// drops down; a name can always be typed. UI thread only.

#include <QComboBox>

namespace ornivel {

class SerialPortList;

class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    PortComboBox(const SerialPortList& ports, QWidget* parent = nullptr);
    void showPopup() override;

private:
    const SerialPortList& ports_;
};

} // namespace ornivel
