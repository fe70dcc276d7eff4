#pragma once
// An editable drop-down of serial port names that asks for the system's list again each time it
// drops down, keeping what was typed; a name can always be typed. UI thread only.

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace ornivel {

class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    using PortNames = std::function<QStringList()>;

    explicit PortComboBox(PortNames names, QWidget* parent = nullptr);
    void showPopup() override;

private:
    PortNames names_;
};

} // namespace ornivel
