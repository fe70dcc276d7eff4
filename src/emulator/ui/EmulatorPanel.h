#pragma once
// What the two emulator windows share: the LED panel above the bottom button panel ("Старт" /
// "Стоп", "Сброс", the size combo), the start button's toggle, and the non-blocking error box.
// UI thread only.

#include <QString>

class QComboBox;
class QPushButton;
class QWidget;

namespace ornivel {

class LedMatrixView;

struct EmulatorPanel {
    LedMatrixView* view = nullptr; // "LedPanel"
    QWidget* buttons = nullptr;    // "ButtonPanel"
    QPushButton* start = nullptr;  // "StartButton"
    QPushButton* reset = nullptr;  // "ResetButton"
    QComboBox* zoom = nullptr;     // items "1".."8", "4" chosen
};

// Lays the panels out in `window`; the combo gets `comboName` as its object name.
EmulatorPanel MakeEmulatorPanel(QWidget* window, const QString& comboName);

// "Старт" becomes "Стоп" and the result is true (run); "Стоп" becomes "Старт", false (stop).
bool ToggleStartButton(QPushButton* button);

// A warning box owned by `owner` that does not block the caller; it deletes itself when closed.
void ShowEmulatorError(QWidget* owner, const QString& caption, const QString& text);

// Steady time for frame pacing, in nanoseconds.
long long SteadyNowNs();

} // namespace ornivel
