#pragma once
// The engine of the 16-row emulator window: the captured message, the board as one line 16
// dots high or as two lines 8 dots high, the switches between them, and the frame loop's
// per-frame logic. Deterministic: the caller (the window's 15 ms frame loop, the command line
// or a test) calls RunFrame once per frame and the clock comes from outside. Holds references
// to the fonts it was given (they must outlive it); not copyable; one thread.

#include <cstdint>
#include <vector>

#include "emulator/Emu16Line.h"
#include "emulator/Emu16Placeholders.h"
#include "emulator/GlyphFonts.h"
#include "messages/Message.h"

namespace ornivel {

class StringEmu16Engine {
public:
    static constexpr int kRows = 16;
    static constexpr int kMinWidth = 16; // one 16-dot glyph
    static constexpr int kMaxWidth = 1024;
    static constexpr int kMessageLimit = 16384;   // editor positions and captured bytes
    static constexpr int kFrameMilliseconds = 15; // one pass of the frame loop

    // width is clamped to kMinWidth..kMaxWidth.
    StringEmu16Engine(const GlyphFonts& fonts, int width, Clock clock);
    StringEmu16Engine(const StringEmu16Engine&) = delete;
    StringEmu16Engine& operator=(const StringEmu16Engine&) = delete;

    // The bytes the engine plays for a message as the editor holds it: effects as 0x1F and the
    // code, line breaks as 0x0D, 0x80 and 0x88 as 0x0E, other text in code page 866; then one
    // CR LF for every two line breaks (positions that the editor's text length counts past
    // its end), and two NUL bytes. At most kMessageLimit bytes before the NULs, whole symbols.
    static std::vector<std::uint8_t> CaptureMessage(const Message& message);

    // What the window does on activation once the fonts are loaded: read position and glyph
    // state to their start, LoadMessage, StartEngine.
    void Activate(const Message& message);
    void LoadMessage(const Message& message);
    void StartEngine();
    void ResetEngine();
    // The window's "Сброс": from the start of the message, picture cleared.
    void Reset();

    // One pass of the frame loop. Returns true when a new picture was drawn.
    bool RunFrame();

    int Width() const { return width_; }
    bool TwoLine() const { return twoLine_; }
    // The dot at (row, column) of the image on screen (non-zero lit) and its blink state.
    std::uint8_t Dot(int row, int column) const;
    BlinkState BlinkOfRow(int row) const;
    // Whether the LED at (row, column) shows lit, blink state applied.
    bool ShownLit(int row, int column) const;
    // Every LED, row after row, 1 lit and 0 dark, blink state applied: kRows x Width() bytes.
    void RenderShown(std::vector<std::uint8_t>& out) const;

    const std::vector<std::uint8_t>& MessageBytes() const { return message_; }
    const Emu16Line& OneLine() const { return one_; }
    const Emu16Line& UpperLine() const { return upper_; }
    const Emu16Line& LowerLine() const { return lower_; }
    int SectionStart() const { return sectionStart_; }

private:
    void SwitchMode();
    void EnterTwoLine(std::uint8_t code, int position, bool clearFronts);
    void FindSection(Emu16Line& line, std::uint8_t code);
    void LeaveSection();
    void ReturnToOneLine();
    void StepHalf(Emu16Line& line);
    int PositionAfterCode(int position, LineState state) const;
    std::uint8_t ByteAt(int pos) const;
    const Emu16Line& LineOfRow(int row) const;

    int width_;
    Clock clock_;
    std::vector<std::uint8_t> message_;
    Emu16Shared shared_;
    Emu16Line one_;
    Emu16Line upper_;
    Emu16Line lower_;
    bool twoLine_ = false;
    bool leaveSection_ = false; // both lines were done in the last frame
    int sectionStart_ = 0;
};

} // namespace ornivel
