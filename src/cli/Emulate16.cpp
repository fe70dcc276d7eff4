/*
 * Loads the glyph fonts before building the engine that draws with them, then takes the board size
 * and first dots from the engine into one picture, which later passes redraw only when the engine
 * reports drawing.
 */
#include "cli/Emulate16.h"

#include "cli/CliCommand.h"

namespace ornivel {

Emulate16Player::Emulate16Player(const Message& message, int widthDots, Clock clock) {
    if (const auto failure = fonts_.LoadAll(DefaultFontSearchPath()))
        throw Failure(failure->Caption().trimmed() + u' ' + failure->Text().trimmed());
    engine_ = std::make_unique<StringEmu16Engine>(fonts_, widthDots, std::move(clock));
    engine_->Activate(message);
    picture_.columns = engine_->Width();
    picture_.rows = StringEmu16Engine::kRows;
    engine_->RenderShown(picture_.lit);
}

void Emulate16Player::Frame() {
    if (engine_->RunFrame())
        engine_->RenderShown(picture_.lit);
}

} // namespace ornivel
