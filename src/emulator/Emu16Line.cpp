/*
 * Plays one line of a 16-dot board, the whole height or an 8-row half, tick by tick. NextSymbol
 * reads the message, loads glyphs and lets ActOnCode change the line's state. ScrollColumn feeds
 * glyphs straight into front_, while BuildLine composes a line in back_ that RunEffectStep then
 * brings into front_. In TickStep a running effect comes before a pause, and a pause before
 * reading on. A centred line is read twice: MeasureBreak finds where it ends and puts the reading
 * position back, then BuildCentred draws it.
 */
#include "emulator/Emu16Line.h"

#include <algorithm>
#include <cstring>

namespace ornivel {

namespace {

// Frames per tick for <V1>..<V6>, so a larger number scrolls more slowly.
constexpr std::uint8_t kScrollSpeeds[6] = {1, 2, 3, 4, 6, 8};
constexpr int kBlinkHalf = 20;
constexpr std::size_t kPauseListSize = 99;

// Ticks of <P1>..<P5>; a blink half takes kBlinkHalf.
int PauseTicks(std::uint8_t code) {
    static constexpr int kTicks[] = {40, 80, 240, 400, 800};
    return InRange(code, EffectCode::Pause1, EffectCode::Pause5)
               ? kTicks[code - Code(EffectCode::Pause1)]
               : kBlinkHalf;
}

} // namespace

Emu16Line::Emu16Line(Kind kind, const Emu16Shared& shared)
    : kind_(kind)
    , height_(kind == Kind::Whole ? 16 : 8)
    , shared_(shared)
    , front_(std::size_t(height_ * shared.width), 0)
    , back_(std::size_t(height_ * shared.width), 0)
    , glyphWidth_(kind == Kind::Whole ? 16 : 8) {
    glyphWidths_.reserve(std::size_t(shared.width));
}

// A position past the end gives 0, the same as an end byte, so a message that stops right after an
// escape ends normally instead of being overrun.
std::uint8_t Emu16Line::ByteAt(int pos) const {
    const std::vector<std::uint8_t>& m = *shared_.message;
    return pos >= 0 && std::size_t(pos) < m.size() ? m[std::size_t(pos)] : 0;
}

void Emu16Line::ClearFront() {
    std::fill(front_.begin(), front_.end(), 0);
}

void Emu16Line::ClearGlyph() {
    glyphRows_.fill(0);
}

// With speedCount_ at 2 the first tick comes on the second CountFrame call; later ones follow
// speed_. Fresh letters_ make <d18> begin from above again, which ResetLine does not do.
void Emu16Line::StartCounters() {
    speedCount_ = 2;
    speed_ = 1;
    lineState_ = LineState();
    letters_ = LetterProgress{};
}

void Emu16Line::ResetLine() {
    font_ = 0;
    effect_ = 0;
    effectStep_ = 0;
    speed_ = scrollSpeed_ = 1;
    centring_ = true;
    lineState_ = LineState();
    pausePhase_ = false;
    pauseCount_ = 0;
    pauseListLen_ = pauseIndex_ = savedPauseLen_ = 0;
    placeholder_.active = false;
    blink_ = BlinkState::Steady;
    // A whole line drops the rest of its glyph, so the next scrolled column reads a new symbol.
    if (kind_ == Kind::Whole)
        columnCounter_ = 0;
    else
        glyphWidth_ = 8; // a half line starts in the 8x8 font; its cleared glyph feeds blanks
}

// A new speed_ counts only from the next tick, when it is copied here. It must be at least 1, or
// the count would step past 0.
void Emu16Line::CountFrame() {
    if (--speedCount_ == 0) {
        speedCount_ = speed_;
        tick_ = true;
    }
}

// ---- reading ----

void Emu16Line::LoadGlyph(std::uint8_t c) {
    lastChar_ = c;
    const GlyphFonts& f = *shared_.fonts;
    if (kind_ == Kind::Whole) {
        static constexpr FontFile kWholeFonts[3] = {FontFile::Font16x16, FontFile::Font12x16,
                                                    FontFile::Fonts3};
        const FontFile file = kWholeFonts[font_];
        glyphWidth_ = f.Width(file, c);
        // While measuring, the dots stay as they are, because MeasureBreak restores the character
        // and its width but not glyphRows_.
        if (!measuring_)
            for (int r = 0; r < 16; ++r)
                glyphRows_[std::size_t(r)] = f.Row16(file, c, r);
        return;
    }
    static constexpr FontFile kHalfFonts[3] = {FontFile::Font8x8, FontFile::Font6x8,
                                               FontFile::Fonts1};
    const FontFile file = kHalfFonts[font_];
    glyphWidth_ = f.Width(file, c);
    if (measuring_)
        return;
    if (file == FontFile::Font6x8) {
        glyphRows_[0] = 0; // the 6x8 glyphs use rows 0..6 and sit one row lower
        for (int r = 0; r < 7; ++r)
            glyphRows_[std::size_t(r + 1)] = f.Row8(file, c, r);
    } else {
        for (int r = 0; r < 8; ++r)
            glyphRows_[std::size_t(r)] = f.Row8(file, c, r);
    }
}

// font_ indexes the font tables in LoadGlyph: 0 is 16x16 or 8x8, 1 is 12x16 or 6x8, 2 is the third
// file of either table. The same code therefore picks different glyphs on a whole and on a half
// line.
void Emu16Line::SelectFont(std::uint8_t code) {
    const bool whole = kind_ == Kind::Whole;
    switch (EffectCode(code)) {
    case EffectCode::Font6:
    case EffectCode::Font12:
        font_ = 1;
        glyphWidth_ = whole ? 12 : 6;
        return;
    case EffectCode::Font8:
    case EffectCode::Font16:
        font_ = 0;
        glyphWidth_ = whole ? 16 : 8;
        return;
    case EffectCode::FontU1:
        font_ = 2;
        glyphWidth_ = whole ? 16 : 8;
        return;
    case EffectCode::FontU2:
        // fonts3.bin on a whole line; a half line draws the 8x8 glyphs.
        font_ = whole ? 2 : 0;
        glyphWidth_ = whole ? 16 : 8;
        return;
    case EffectCode::FontV1:
    case EffectCode::FontV2:
    case EffectCode::FontV3:
    case EffectCode::FontV4:
        // The vertical fonts exist in two-line mode only, where they draw the 8x8 glyphs; a
        // whole line reads past them.
        if (!whole) {
            font_ = 0;
            glyphWidth_ = 8;
        }
        return;
    default:
        return;
    }
}

// While scrolling, a pause code replaces the list and is played at once. While a line is being
// built, the codes collect in reading order and are played after its effect; savedPauseLen_ lets
// BuildLine reuse them for a following line that has none.
void Emu16Line::RecordPause(std::uint8_t code) {
    if (measuring_)
        return;
    pausePhase_ = true;
    // PauseStep runs at speed 1 and takes the old speed back from here.
    scrollSpeed_ = speed_;
    pauseCodeRead_ = true;
    if (lineState_.Is(LineState::Kind::Scrolling)) {
        pauseList_[0] = code;
        pauseListLen_ = 1;
        pauseIndex_ = 0;
        savedPauseLen_ = 0;
        return;
    }
    if (std::size_t(pauseListLen_) < kPauseListSize)
        pauseList_[std::size_t(pauseListLen_++)] = code;
    savedPauseLen_ = pauseListLen_;
}

// An empty list makes PauseStep end the pause on its first call. Setting pauseCodeRead_ matters
// too: without it BuildLine would bring back the previous line's pauses.
void Emu16Line::StartEmptyPause() {
    if (measuring_)
        return;
    pausePhase_ = true;
    scrollSpeed_ = speed_;
    pauseCount_ = 0;
    pauseListLen_ = pauseIndex_ = savedPauseLen_ = 0;
    pauseCodeRead_ = true;
}

// Applies one effect code and tells the caller what it means for the text: LineEnds, Effect and
// ModeSwitch end a line being built, while Command and PauseCode are read past by NextGlyph.
Emu16Line::Sym Emu16Line::ActOnCode(std::uint8_t code) {
    if (code == 0) {
        if (!measuring_)
            lineState_ = LineState::Of(LineState::Kind::MessageEnd);
        return Sym::LineEnds;
    }
    if (InRange(code, EffectCode::OneLine, EffectCode::LowerLine)) {
        lineState_ = LineState::Of(LineState::Kind::ModeSwitch, code);
        if (kind_ == Kind::Half)
            done_ = Done::Finishing;
        return Sym::ModeSwitch;
    }
    if (InRange(code, EffectCode::BlinkInverse, EffectCode::Blink) ||
        InRange(code, EffectCode::Pause1, EffectCode::Pause5)) {
        RecordPause(code);
        return Sym::PauseCode;
    }
    if (InRange(code, EffectCode::CentringOff, EffectCode::CentringOn)) {
        // BuildLine has already chosen its builder when this is read, so the change counts from
        // the next line.
        centring_ = code == Code(EffectCode::CentringOn);
        return Sym::LineEnds;
    }
    if (IsAppearanceEffect(code)) {
        if (!measuring_)
            lineState_ = LineState::Of(LineState::Kind::Appearing, code);
        return Sym::Effect;
    }
    if (code == Code(EffectCode::PauseOff)) {
        StartEmptyPause();
        return Sym::PauseCode;
    }
    if (InRange(code, EffectCode::Speed1, EffectCode::Speed6)) {
        if (!measuring_) {
            lineState_ = LineState();
            // Only the stored speed changes here; speed_ takes it over in ScrollColumn, or when a
            // pause or an effect ends.
            scrollSpeed_ = kScrollSpeeds[code - Code(EffectCode::Speed1)];
        }
        return Sym::LineEnds;
    }
    if (IsPlaceholderCode(code)) {
        placeholder_.text = PlaceholderBytes(code, (*shared_.clock)());
        placeholder_.pos = 0;
        // An empty text must stay inactive, since NextSymbol indexes it without a check.
        placeholder_.active = !placeholder_.text.empty();
        return Sym::Command;
    }
    SelectFont(code); // a font code, or any other code: read past
    return Sym::Command;
}

// Text inserted by a field code is used up before the message is read further. The end byte is not
// consumed, so later calls find it again.
Emu16Line::Sym Emu16Line::NextSymbol() {
    if (placeholder_.active) {
        std::uint8_t c = placeholder_.text[std::size_t(placeholder_.pos)];
        if (++placeholder_.pos >= int(placeholder_.text.size()))
            placeholder_.active = false;
        LoadGlyph(c == 0 ? std::uint8_t(' ') : c);
        return Sym::Glyph;
    }
    const std::uint8_t b = ByteAt(msgPos_);
    if (b == 0) {
        // Measuring returns before lineState_ is touched; the drawing pass meets the same end and
        // records it.
        if (measuring_)
            return Sym::End;
        const bool scrolling = lineState_.Is(LineState::Kind::Scrolling);
        lineState_ = LineState::Of(LineState::Kind::MessageEnd);
        if (!scrolling)
            return Sym::End;
        if (kind_ == Kind::Half)
            done_ = Done::Done;
        return Sym::EndScrolling;
    }
    Advance();
    if (b != kEmu16EffectEscape) {
        LoadGlyph(b);
        return Sym::Glyph;
    }
    const std::uint8_t code = ByteAt(msgPos_);
    Advance();
    return ActOnCode(code);
}

// Pause codes do not break up a line being built: ActOnCode has already recorded them. Scrolling
// calls NextSymbol directly, because there a pause must stop the text.
Emu16Line::Sym Emu16Line::NextGlyph() {
    for (;;) {
        const Sym s = NextSymbol();
        if (s != Sym::Command && s != Sym::PauseCode)
            return s;
    }
}

// ---- feeding columns ----

void Emu16Line::FeedColumn(std::vector<std::uint8_t>& image, int c) {
    // Everything moves one column left and bit c of each glyph row fills the right edge. Bit 0 is
    // the glyph's rightmost dot, so callers count c down from the width minus 1. A c outside 0..15
    // feeds a blank.
    const std::size_t W = std::size_t(shared_.width);
    for (int r = 0; r < height_; ++r) {
        std::uint8_t* row = image.data() + std::size_t(r) * W;
        std::memmove(row, row + 1, W - 1);
        row[W - 1] = c >= 0 && c < 16 ? std::uint8_t((glyphRows_[std::size_t(r)] >> c) & 1) : 0;
    }
}

// A count larger than from + 1 runs below bit 0 and feeds blanks, so one space can fill a gap of
// any width.
void Emu16Line::FeedGlyphColumns(int from, int count) {
    for (int i = 0; i < count; ++i)
        FeedColumn(back_, from - i);
    columnsFed_ += std::max(count, 0);
}

// ---- building a line ----

bool Emu16Line::BuildLeftAligned() {
    // Glyphs are taken until the line stops or is full, then spaces fill it up to W, which puts
    // the text at column 0. One leading space is dropped. The result is false when the line stops
    // before any character was read.
    const int W = shared_.width;
    int sum = 0;
    bool skipped = false;
    bool filling = false;
    while (sum <= W) {
        // The last glyph's width stands in for the next one's, before anything is read: with W =
        // 64, sum = 56 and a width of 16, filling starts and the next character is kept for the
        // next line.
        if (!filling && sum + glyphWidth_ > W)
            filling = true;
        if (!filling) {
            const Sym s = NextGlyph();
            if (s == Sym::Glyph) {
                if (sum == 0 && !skipped && IsSpace()) {
                    skipped = true;
                    continue;
                }
                if (sum + glyphWidth_ <= W) {
                    glyphWidths_.push_back(std::uint8_t(glyphWidth_));
                    FeedGlyphColumns(glyphWidth_ - 1, glyphWidth_);
                    sum += glyphWidth_;
                    continue;
                }
                // The glyph does not fit whole: blanks take its place and it is lost.
                LoadSpace();
                FeedGlyphColumns(glyphWidth_ - 1, W - sum);
                return true;
            }
            if (s == Sym::End || s == Sym::EndScrolling || s == Sym::ModeSwitch)
                messageEnded_ = true;
            if (sum == 0 && !skipped)
                return false;
            filling = true;
        }
        LoadSpace();
        if (sum + glyphWidth_ <= W) {
            // Filling spaces count as letters, so a letter effect steps through them as well.
            glyphWidths_.push_back(std::uint8_t(glyphWidth_));
            FeedGlyphColumns(glyphWidth_ - 1, glyphWidth_);
        } else {
            FeedGlyphColumns(glyphWidth_ - 1, W - sum);
        }
        sum += glyphWidth_;
    }
    return true;
}

// Reads ahead without drawing and returns how many glyphs the line takes, not counting a dropped
// leading space. With W = 64 and glyphs 8 wide, HELLO WORLD overflows at the ninth glyph, and the
// break noted at the space gives 5. The next line then starts with that space and drops it.
int Emu16Line::MeasureBreak() {
    const int savedPos = msgPos_;
    const int savedWidth = glyphWidth_;
    const int savedFont = font_;
    const std::uint8_t savedChar = lastChar_;
    // The line may begin or end in the middle of an inserted text, so its position is restored
    // too.
    const Placeholder savedPlaceholder = placeholder_;
    measuring_ = true;

    const int W = shared_.width;
    int sum = 0;
    int count = 0;
    int brk = -1;
    bool skipped = false;
    bool afterWord = false;
    for (;;) {
        const Sym s = NextGlyph();
        if (s != Sym::Glyph) {
            if (s == Sym::End || s == Sym::EndScrolling || s == Sym::ModeSwitch)
                messageEnded_ = true;
            brk = count + 1; // the stop itself is read by the drawing pass
            break;
        }
        if (count == 0 && !skipped && IsSpace()) {
            skipped = true;
            continue;
        }
        // This comes before the width test, so that a word filling the line exactly still breaks
        // at the space after it.
        if (IsSpace() && afterWord)
            brk = count;
        afterWord = !IsSpace();
        sum += glyphWidth_;
        if (sum > W)
            break;
        ++count;
    }
    if (brk < 0)
        brk = count; // one word wider than the line: cut it where it stops fitting

    msgPos_ = savedPos;
    glyphWidth_ = savedWidth;
    font_ = savedFont;
    lastChar_ = savedChar;
    placeholder_ = savedPlaceholder;
    measuring_ = false;
    return brk;
}

bool Emu16Line::BuildCentred() {
    // A centred line feeds fewer than W columns, so dots of the previous line would otherwise stay
    // at the left.
    std::fill(back_.begin(), back_.end(), 0);
    const int brk = MeasureBreak();
    const int W = shared_.width;
    int drawn = 0;
    int count = 0;
    bool any = false;
    bool skipped = false;
    // The test of any makes the loop read at least one glyph even when brk is 0, which happens
    // when the first glyph is wider than the board. Without it the reading position would never
    // move on.
    while (count < brk || !any) {
        const Sym s = NextGlyph();
        if (s != Sym::Glyph) {
            if (s == Sym::End || s == Sym::EndScrolling || s == Sym::ModeSwitch)
                messageEnded_ = true;
            if (!any && !skipped)
                return false;
            break;
        }
        if (!any && !skipped && IsSpace()) {
            skipped = true;
            continue;
        }
        ++count;
        any = true;
        if (drawn + glyphWidth_ > W) {
            LoadSpace();
            FeedGlyphColumns(glyphWidth_ - 1, W - drawn);
            drawn = W;
            break;
        }
        glyphWidths_.push_back(std::uint8_t(glyphWidth_));
        FeedGlyphColumns(glyphWidth_ - 1, glyphWidth_);
        drawn += glyphWidth_;
    }
    LoadSpace();
    // Half of the free columns push the text to the middle: 40 drawn on a board 64 wide get 12
    // blanks, so the text starts at column 12.
    FeedGlyphColumns(glyphWidth_ - 1, (W - drawn) / 2);
    return true;
}

std::uint8_t Emu16Line::BuildLine() {
    const int previous = savedPauseLen_;
    pauseListLen_ = savedPauseLen_ = 0;
    pauseCodeRead_ = false;
    glyphWidths_.clear();
    columnsFed_ = 0;
    messageEnded_ = false;
    // Taken before building, because the text may end at the code of the next effect, which
    // overwrites lineState_.
    const std::uint8_t effect = lineState_.code;
    const bool drawn = centring_ ? BuildCentred() : BuildLeftAligned();
    // Without a pause code of its own the line repeats the previous list. Its entries are still in
    // pauseList_, as only the length was cleared above.
    if (!pauseCodeRead_) {
        pauseListLen_ = savedPauseLen_ = previous;
        pausePhase_ = true;
    }
    pauseIndex_ = 0;
    columnCounter_ = 0;
    return drawn ? effect : kEmptyLine;
}

// ---- ticking ----

bool Emu16Line::ScrollColumn() {
    // columnCounter_ is the glyph bit being fed: a glyph 12 wide runs from 11 down to 0 before the
    // next symbol is read.
    if (columnCounter_ > 0) {
        --columnCounter_;
    } else {
        for (;;) {
            const Sym s = NextSymbol();
            speed_ = scrollSpeed_;
            if (s == Sym::Glyph) {
                columnCounter_ = glyphWidth_ - 1;
                break;
            }
            // Speed, centring and font codes are passed over within the same tick. A pause, an
            // effect, a mode switch or the end stops here without feeding a column.
            if (s != Sym::LineEnds && s != Sym::Command)
                return false;
        }
    }
    FeedColumn(front_, columnCounter_);
    return true;
}

// Returns true when a code starts or a blink turns steady. A blink code takes 20 ticks dark or
// inverted and 20 steady before the next code is read.
bool Emu16Line::PauseStep() {
    if (pauseCount_ != 0) {
        // Pauses are counted at one tick per frame, whatever the scroll speed.
        speed_ = 1;
        if (--pauseCount_ == 0 && blink_ != BlinkState::Steady) {
            pauseCount_ = kBlinkHalf;
            blink_ = BlinkState::Steady;
            return true;
        }
        return false;
    }
    if (pauseIndex_ < pauseListLen_) {
        const std::uint8_t code = pauseList_[std::size_t(pauseIndex_++)];
        if (code == Code(EffectCode::Blink))
            blink_ = BlinkState::Dark;
        else if (code == Code(EffectCode::BlinkInverse))
            blink_ = BlinkState::Inverted;
        pauseCount_ = PauseTicks(code);
        return true;
    }
    speed_ = scrollSpeed_;
    pausePhase_ = false;
    return false;
}

void Emu16Line::EndEffect() {
    effect_ = 0;
    effectStep_ = 0;
    columnCounter_ = 0;
    speed_ = scrollSpeed_;
}

// Font, speed and centring go back to their starting values, so that the next pass through the
// message begins like the first.
void Emu16Line::EndOfMessage() {
    font_ = 0;
    speed_ = scrollSpeed_ = 1;
    centring_ = true;
    columnCounter_ = 0;
    // The list's own length is kept: the last line still plays its pauses, but the next one does
    // not inherit them.
    savedPauseLen_ = 0;
    placeholder_.active = false;
    blink_ = BlinkState::Steady;
    // Finishing leaves time for the pauses of the last line; TickStep turns it into Done once they
    // are over.
    if (kind_ == Kind::Half)
        done_ = AtMessageEnd() ? Done::Done : Done::Finishing;
}

Emu16Line::TickOutcome Emu16Line::TickStep() {
    TickOutcome out;
    if (effect_ != 0) {
        // A value that is no appearance code has no steps to run, so it ends at once, together
        // with the pause BuildLine may have started.
        if (!IsAppearanceEffect(effect_)) {
            EndEffect();
            pausePhase_ = false;
        } else {
            const EffectCanvas canvas{front_.data(), back_.data(), shared_.width, height_};
            const EffectOutcome r = RunEffectStep(effect_, effectStep_, canvas,
                                                  LetterLine{&glyphWidths_, columnsFed_}, letters_);
            if (r.finished)
                EndEffect();
            else
                effectStep_ = r.nextStep;
            out.drawn = true;
        }
        // BuildLine notes the end early, but the reset waits until the effect has brought the last
        // line in.
        if (effect_ == 0 && messageEnded_) {
            messageEnded_ = false;
            EndOfMessage();
        }
        return out;
    }
    if (pausePhase_) {
        out.drawn = PauseStep();
        return out;
    }
    if (kind_ == Kind::Half && done_ == Done::Finishing) {
        done_ = Done::Done;
        return out;
    }
    if (lineState_.Is(LineState::Kind::Scrolling)) {
        out.drawn = ScrollColumn();
    } else if (lineState_.Is(LineState::Kind::Appearing)) {
        // Building takes a tick of its own and draws nothing; the first effect step runs on the
        // next tick.
        effect_ = BuildLine();
        effectStep_ = 0;
    } else if (kind_ == Kind::Half) {
        done_ = Done::Done;
    } else {
        // A whole line with nothing left to scroll or build asks its owner to change the mode.
        out.switchMode = true;
    }
    return out;
}

// A switch to one line has the same kind but gives false.
bool LineState::IsTwoLineSwitch() const {
    return kind == Kind::ModeSwitch &&
           (code == Code(EffectCode::UpperLine) || code == Code(EffectCode::LowerLine));
}

} // namespace ornivel
