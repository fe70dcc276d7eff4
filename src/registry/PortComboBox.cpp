/*
 * Refills the drop-down from the port list each time it opens.
 */
#include "registry/PortComboBox.h"

#include "registry/SerialPortList.h"

namespace ornivel {

PortComboBox::PortComboBox(const SerialPortList& ports, QWidget* parent)
    : QComboBox(parent)
    , ports_(ports) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PortComboBox::showPopup() {
    // clear() empties the edit field too, so the typed text is saved first and put back after the
    // fill.
    const QString typed = currentText();
    clear();
    for (const SerialPortEntry& p : ports_.Ports())
        addItem(p.portName);
    setEditText(typed);
    QComboBox::showPopup();
}

} // namespace ornivel
