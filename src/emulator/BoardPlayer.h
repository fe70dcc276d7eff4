#pragma once
// A message played on a kind of board, frame by frame: the one way the emulator windows and the
// preview under the editor turn a message and a board kind into the engines' frames. The 8-row
// engine gets the message's board bytes (CapturedMessage), the 16-row engine its own capture;
// each picture is one byte per LED, row after row. Deterministic: the caller runs the frames
// and gives the clock. Window-free; one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/Clock.h"
#include "emulator/EmulatorRun8.h"
#include "emulator/GlyphFonts.h"
#include "emulator/LedLayout.h"
#include "emulator/PreviewChoice.h"
#include "emulator/StringEmu16Engine.h"
#include "messages/Message.h"

namespace ornivel {

// The 8-row engine for a board of that Type, CountString and Width (dots), with the message
// loaded; frozen, as the rows start.
std::unique_ptr<EmulatorRun8> StartRun8(const Message& message, int type, int countString,
                                        int widthDots, Clock clock);
// The 16-row engine for a board `widthDots` wide, activated with the message.
std::unique_ptr<StringEmu16Engine> StartEngine16(const GlyphFonts& fonts, int widthDots,
                                                 const Message& message, Clock clock);

class BoardPlayer {
public:
    virtual ~BoardPlayer() = default;

    virtual LedBoard Board() const = 0;
    virtual int FrameMilliseconds() const = 0;
    virtual int Columns() const = 0;
    virtual int Rows() const = 0; // dot rows
    // One pass of the engine's frame loop; true when it drew a new picture.
    virtual bool RunFrame() = 0;
    // The LEDs now: Rows() x Columns() bytes, 1 lit and 0 dark.
    virtual void Render(std::vector<std::uint8_t>& lit) const = 0;
};

// The message playing on a board of that kind (as ChoosePreview gives it), running from the
// first frame: a text screen 8 dots high from the page that holds line `startLine` (0 the
// first; a line past the message's last starts at the first page), anything else from its
// start. fonts: loaded glyph fonts, needed for a board 16 dots high (they must outlive the
// player).
std::unique_ptr<BoardPlayer> PlayOnBoard(const BoardKind& kind, const Message& message,
                                         int startLine, const GlyphFonts& fonts, Clock clock);

} // namespace ornivel
