/*
 * Refills the list at each drop-down; the typed text is saved first because clear() and addItems()
 * change the edit line.
 */
#include "link/ui/PortComboBox.h"

namespace ornivel {

PortComboBox::PortComboBox(PortNames names, QWidget* parent)
    : QComboBox(parent)
    , names_(std::move(names)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PortComboBox::showPopup() {
    const QString typed = currentText();
    clear();
    addItems(names_());
    setEditText(typed);
    QComboBox::showPopup();
}

} // namespace ornivel
