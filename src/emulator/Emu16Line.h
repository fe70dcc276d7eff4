#pragma once
// One line of a 16-dot board as its controller plays it: the whole board 16 dots high in
// one-line mode, or one of the two 8-dot lines of two-line mode. It reads the shared captured
// message symbol by symbol with its own read position, font, speed, centring, effect, pauses
// and blinking, scrolls text in column by column or builds a line in its back image and brings
// it on screen with an appearance effect. Owned and stepped by StringEmu16Engine, one tick at a
// time, on one thread.

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/Emu16Effects.h"
#include "emulator/Emu16Placeholders.h"
#include "emulator/GlyphFonts.h"
#include "messages/EffectCode.h"

namespace ornivel {

inline constexpr std::uint8_t kEmptyLine = 255; // BuildLine's result for a line with nothing

// How a line's picture shows: as drawn, every LED dark, or inverted; a blink code alternates one
// of the last two with Steady.
enum class BlinkState : std::uint8_t { Steady, Dark, Inverted };

// What a line does at a tick when no effect and no pause runs: scroll text in column by column,
// build a line and bring it on with an appearance effect, hand the line mode switch to the
// engine, or stop at the end of the message.
struct LineState {
    enum class Kind : std::uint8_t { Scrolling, Appearing, ModeSwitch, MessageEnd };
    Kind kind = Kind::Scrolling;
    std::uint8_t code = 0; // Appearing: the effect code; ModeSwitch: the code of <S0>..<S2>

    static LineState Of(Kind kind, std::uint8_t code = 0) { return {kind, code}; }
    bool Is(Kind k) const { return kind == k; }
    // A switch to the two-line mode (<S1> or <S2>).
    bool IsTwoLineSwitch() const;
    bool operator==(const LineState&) const = default;
};

// What the engine shares with its lines; the engine owns all of it.
struct Emu16Shared {
    const std::vector<std::uint8_t>* message; // captured bytes, ending in two NULs
    const GlyphFonts* fonts;
    const Clock* clock; // where the time and date codes read the time
    int width;          // dots
};

class Emu16Line {
public:
    enum class Kind { Whole, Half }; // 16 rows, or one 8-row line of two-line mode
    enum class Sym { Glyph, LineEnds, ModeSwitch, PauseCode, Effect, Command, End, EndScrolling };
    enum class Done : std::uint8_t { Running = 0, Done = 1, Finishing = 2 }; // LineDone

    Emu16Line(Kind kind, const Emu16Shared& shared);

    const std::vector<std::uint8_t>& FrontImage() const { return front_; }
    BlinkState Blink() const { return blink_; }

    struct TickOutcome {
        bool drawn = false;      // the picture changed and is to be drawn
        bool switchMode = false; // a whole line met the end of the message or <S0>..<S2>
    };
    // The step of one tick: effect step, pause step, or what LineState asks. A half line marks
    // itself done where a whole line asks the engine to switch mode.
    TickOutcome TickStep();

    // Speed counting of the frame loop: lowers the counter, and at 0 reloads it from Speed and
    // raises the tick flag.
    void CountFrame();
    bool TickDue() const { return tick_; }
    void ClearTick() { tick_ = false; }

    // Line defaults (the one-line ResetEngine part, or the initialisation of a half line).
    void ResetLine();
    void ClearFront();
    void ClearGlyph();
    void StartCounters(); // SpeedCount 2, Speed 1, LineState scrolling; <d18> from above

    int MsgPos() const { return msgPos_; }
    void SetMsgPos(int p) { msgPos_ = p; }
    void SetColumnCounter(int c) { columnCounter_ = c; }
    void SetGlyphWidth(int w) { glyphWidth_ = w; }
    LineState State() const { return lineState_; }
    Done LineDone() const { return done_; }
    void SetLineDone(Done d) { done_ = d; }
    bool AtMessageEnd() const { return ByteAt(msgPos_) == 0; }

    // For the tests.
    std::uint8_t Effect() const { return effect_; }
    int Speed() const { return speed_; }
    const std::vector<std::uint8_t>& GlyphWidths() const { return glyphWidths_; }
    int ColumnsFed() const { return columnsFed_; }
    const std::vector<std::uint8_t>& BackImage() const { return back_; }

private:
    Sym NextSymbol();
    Sym NextGlyph(); // reads past commands and pause codes
    std::uint8_t BuildLine();
    bool ScrollColumn(); // true when a column was fed
    std::uint8_t ByteAt(int pos) const;
    // The read position goes on past 16381 up to the message's closing NULs, where the board's
    // controller wraps it to 0: a captured message fills at most 16384 bytes, and wrapping would
    // play a message of 16382 bytes or more from its start again before its last bytes.
    void Advance() { ++msgPos_; }
    Sym ActOnCode(std::uint8_t code);
    void SelectFont(std::uint8_t code);
    void LoadGlyph(std::uint8_t c);
    void LoadSpace() { LoadGlyph(' '); }
    // Feeds glyph column c into the image: every row moves one dot left, the dot enters at
    // the right end.
    void FeedColumn(std::vector<std::uint8_t>& image, int c);
    void FeedGlyphColumns(int from, int count); // into the back image, left column first
    void RecordPause(std::uint8_t code);
    void StartEmptyPause();
    bool BuildLeftAligned();
    bool BuildCentred();
    int MeasureBreak();
    bool PauseStep();
    void EndEffect();
    void EndOfMessage();
    bool IsSpace() const { return lastChar_ == ' '; }

    struct Placeholder {
        std::vector<std::uint8_t> text;
        int pos = 0;
        bool active = false;
    };

    Kind kind_;
    int height_;
    const Emu16Shared& shared_;
    std::vector<std::uint8_t> front_; // FrontImage: height rows x width dots
    std::vector<std::uint8_t> back_;  // BackImage

    int msgPos_ = 0;
    LineState lineState_;
    std::uint8_t effect_ = 0;
    int effectStep_ = 0;
    std::uint8_t speed_ = 1;
    std::uint8_t speedCount_ = 2;
    bool tick_ = false;
    std::uint8_t scrollSpeed_ = 1;
    int font_ = 0;
    int glyphWidth_ = 16;
    std::array<std::uint16_t, 16> glyphRows_{};
    std::uint8_t lastChar_ = 0;
    int columnCounter_ = 0;
    bool centring_ = true;
    BlinkState blink_ = BlinkState::Steady;

    std::array<std::uint8_t, 99> pauseList_{};
    int pauseListLen_ = 0;
    int pauseIndex_ = 0;
    int savedPauseLen_ = 0;
    bool pausePhase_ = false;
    int pauseCount_ = 0;
    bool pauseCodeRead_ = false; // a pause code was read while building the current line

    Placeholder placeholder_;
    bool measuring_ = false;
    bool messageEnded_ = false;
    std::vector<std::uint8_t> glyphWidths_;
    int columnsFed_ = 0;
    LetterProgress letters_;
    Done done_ = Done::Running;
};

} // namespace ornivel
