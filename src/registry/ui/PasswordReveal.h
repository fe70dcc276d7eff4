#pragma once
// A password field masked on screen, with an eye button at its end that shows the text while the
// operator wants; every time `dialog` closes the field is masked again. The add/setup dialog's
// Bluetooth password and the broker's password use it. UI thread only.

class QDialog;
class QLineEdit;

namespace ornivel {

void AddPasswordReveal(QLineEdit* edit, QDialog* dialog);

} // namespace ornivel
