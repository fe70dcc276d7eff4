/*
 * Opens and drives the window of a board 16 dots high. Open brings a matching window forward or
 * builds one in a fixed order: fonts, engine, size, first picture, position. StartOrStop then
 * installs or removes the frame loop itself, and ShowPicture copies the engine's LEDs into the
 * view whenever a due frame drew.
 */
#include "emulator/ui/Emulator16Window.h"

#include <QPushButton>

#include "emulator/BoardPlayer.h"
#include "emulator/LedLayout.h"
#include "emulator/ui/LedMatrixView.h"
#include "messages/BoardKinds.h"

namespace ornivel {

Emulator16Window* Emulator16Window::Open(QWidget* owner, int width, const Message& message,
                                         Clock clock, const QStringList& fontSearchPath) {
    EmulatorShows shows{kRunningString, 1, width, message};
    if (auto* open = BringForwardSame<Emulator16Window>(owner, shows))
        return open;
    // Held by a unique_ptr until it is shown, so the early return on a font failure destroys the
    // window instead of leaving it as an unseen child of the owner.
    auto window = std::unique_ptr<Emulator16Window>(new Emulator16Window(owner, std::move(shows)));
    if (const auto failure = window->fonts_.LoadAll(fontSearchPath)) {
        ShowEmulatorError(owner, FontLoadFailure::Caption(), failure->Text());
        return nullptr;
    }
    // Comes after the fonts are loaded, because the engine refers to fonts_ and keeps no copy.
    window->engine_ =
        StartEngine16(window->fonts_, width, message, OrSystemClock(std::move(clock)));
    window->setWindowTitle(EmulatorCaption16(window->engine_->Width()));
    window->SizeWindow();
    window->ShowPicture();
    window->PlaceBesideOwner();
    window->show();
    return window.release();
}

Emulator16Window::Emulator16Window(QWidget* owner, EmulatorShows shows)
    : EmulatorWindow(owner, StringEmu16Engine::kFrameMilliseconds, QStringLiteral("ZoomCombo"),
                     std::move(shows)) {
    setWindowTitle(QStringLiteral("Эмулятор - 16 точек по вертикали"));
    connect(panel_.start, &QPushButton::clicked, this, &Emulator16Window::StartOrStop);
    connect(panel_.reset, &QPushButton::clicked, this, &Emulator16Window::Restart);
}

void Emulator16Window::StartOrStop() {
    if (ToggleStartButton(panel_.start))
        StartFrames();
    else
        StopFrames();
}

void Emulator16Window::Restart() {
    engine_->Reset();
    // Drawn here because the frame loop may be stopped, and then no tick would show the cleared
    // picture.
    ShowPicture();
}

void Emulator16Window::SizeWindow() {
    const int width = engine_->Width();
    const LedScale scale = FitToScreen(LedBoard::Rows16, width, StringEmu16Engine::kRows, false);
    LayOutLeds(*panel_.view, LedBoard::Rows16, width, StringEmu16Engine::kRows, scale);
}

bool Emulator16Window::RunFrame() {
    return engine_->RunFrame();
}

void Emulator16Window::ShowPicture() {
    engine_->RenderShown(shown_);
    panel_.view->SetPicture(shown_);
}

void Emulator16Window::ApplyZoom() {
    SizeWindow();
}

} // namespace ornivel
