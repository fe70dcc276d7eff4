/*
 * Runs the emulator window for boards 16 dots high. Open loads the fonts, builds the engine on
 * them, activates the message and shows the first picture; the start button then starts and stops
 * the frames of the base window, which reach the engine through RunFrame. ShowPicture carries the
 * engine's picture to the LED view, while SizeWindow sets only the layout.
 */
#include "emulator/ui/Stringemu16.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "emulator/LedLayout.h"
#include "emulator/ui/LedMatrixView.h"

namespace ornivel {

// Returns null after showing the error when a font cannot be loaded; the half-built window is then
// deleted by its unique_ptr without having been shown.
TSTRING_EMU16* TSTRING_EMU16::Open(QWidget* owner, int width, const Message& message, Clock clock,
                                   const QStringList& fontSearchPath) {
    auto window = std::unique_ptr<TSTRING_EMU16>(new TSTRING_EMU16(owner));
    if (const auto failure = window->fonts_.LoadAll(fontSearchPath)) {
        ShowEmulatorError(owner, FontLoadFailure::Caption(), failure->Text());
        return nullptr;
    }
    window->engine_ =
        std::make_unique<StringEmu16Engine>(window->fonts_, width, OrSystemClock(std::move(clock)));
    window->engine_->Activate(message);
    // The caption and the layout take the width from the engine, not from the argument, so both
    // must follow its creation.
    window->setWindowTitle(EmulatorCaption16(window->engine_->Width()));
    window->SizeWindow();
    window->ShowPicture();
    window->show();
    return window.release();
}

TSTRING_EMU16::TSTRING_EMU16(QWidget* owner)
    : EmulatorWindow(owner, kFrameMilliseconds, QStringLiteral("ComboBox2")) {
    setWindowTitle(QStringLiteral("Эмулятор - 16 точек по вертикали"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    connect(panel_.start, &QPushButton::clicked, this, &TSTRING_EMU16::Button1Click);
    connect(panel_.reset, &QPushButton::clicked, this, &TSTRING_EMU16::Button3Click);
}

void TSTRING_EMU16::Button1Click() {
    if (ToggleStartButton(panel_.start))
        StartFrames();
    else
        StopFrames();
}

void TSTRING_EMU16::Button3Click() {
    engine_->Reset();
    // Shown at once, since with the frames stopped no tick would bring the reset picture up.
    ShowPicture();
}

void TSTRING_EMU16::SizeWindow() {
    const int width = engine_->Width();
    const LedScale scale = FitToScreen(LedBoard::Rows16, width, StringEmu16Engine::kRows, false);
    // The lambda keeps width and cell by value because the view holds on to it after this call
    // returns. A new zoom therefore needs a new layout.
    panel_.view->SetLayout(
        [width, cell = scale.cell](int pw, int ph) { return LedCentres16(pw, ph, width, cell); },
        scale.point);
}

bool TSTRING_EMU16::RunFrame() {
    return engine_->RunFrame();
}

void TSTRING_EMU16::ShowPicture() {
    engine_->RenderShown(shown_);
    panel_.view->SetPicture(shown_);
}

void TSTRING_EMU16::ApplyZoom() {
    // The view keeps its picture across SetLayout, so the engine need not render again.
    SizeWindow();
}

} // namespace ornivel
