#pragma once
// The 16-dot board of "ornivel-cli emulate --height 16": the glyph fonts, found as the emulator
// window finds them, and the 16-row engine, stepped one frame loop pass at a time.

#include <memory>

#include "emulator/EmulatorRow8.h"
#include "emulator/GlyphFonts.h"
#include "emulator/LedPicture.h"
#include "emulator/StringEmu16Engine.h"
#include "messages/Message.h"

namespace ornivel {

class Emulate16Player {
public:
    // widthDots is held to the engine's 16..1024 dots. Throws Failure, with the message the
    // window would show, when a font file cannot be opened.
    Emulate16Player(const Message& message, int widthDots, Clock clock);

    // One pass of the frame loop; the picture changes only when the pass draws.
    void Frame();
    LedPicture Picture() const { return picture_; }

private:
    GlyphFonts fonts_;
    std::unique_ptr<StringEmu16Engine> engine_;
    LedPicture picture_;
};

} // namespace ornivel
