#pragma once
// The program's dark look: the Fusion style with a dark palette, applied to every window.

class QApplication;

namespace ornivel {

void ApplyDarkLook(QApplication& app);

} // namespace ornivel
