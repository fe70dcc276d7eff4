/*
 * Builds the widgets an emulator window is made of and offers small helpers for its button, error
 * box and frame clock. The widgets belong to their Qt parents, so the pointers in the returned
 * panel are good only while the window lives.
 */
#include "emulator/ui/EmulatorPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

#include "emulator/LedLayout.h"
#include "emulator/ui/LedMatrixView.h"

namespace ornivel {

namespace {

// These labels also hold the run state: ToggleStartButton compares the button's text with kStart,
// so the button must be given its text from here.
const QString kStart = QStringLiteral("Старт");
const QString kStop = QStringLiteral("Стоп");

} // namespace

EmulatorPanel MakeEmulatorPanel(QWidget* window, const QString& comboName) {
    EmulatorPanel p;
    p.view = new LedMatrixView(window);
    p.view->setObjectName(QStringLiteral("LedPanel"));
    p.buttons = new QWidget(window);
    p.buttons->setObjectName(QStringLiteral("ButtonPanel"));
    p.buttons->setFixedHeight(kButtonPanelHeight);
    p.start = new QPushButton(kStart, p.buttons);
    p.start->setObjectName(QStringLiteral("StartButton"));
    p.reset = new QPushButton(QStringLiteral("Сброс"), p.buttons);
    p.reset->setObjectName(QStringLiteral("ResetButton"));
    p.zoom = new QComboBox(p.buttons);
    p.zoom->setObjectName(comboName);
    p.zoom->setToolTip(QStringLiteral("Размер окна эмулятора"));
    for (int z = 1; z <= kMaxZoom; ++z)
        p.zoom->addItem(QString::number(z));
    // Item 0 is zoom 1, so zoom 4 sits at index 3; EmulatorWindow converts the same way in both
    // directions.
    p.zoom->setCurrentIndex(kDefaultZoom - 1);

    auto* row = new QHBoxLayout(p.buttons);
    row->addWidget(p.start);
    row->addWidget(p.reset);
    row->addWidget(p.zoom);
    row->addStretch();

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(p.view, 1);
    column->addWidget(p.buttons);
    return p;
}

bool ToggleStartButton(QPushButton* button) {
    const bool start = button->text() == kStart;
    button->setText(start ? kStop : kStart);
    return start;
}

void ShowEmulatorError(QWidget* owner, const QString& caption, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    // open() returns at once, so the box has to outlive this call and free itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Taken from the steady clock, so a change of the system time cannot make frames jump or stall.
long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ornivel
