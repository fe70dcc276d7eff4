/*
 * Plays a message on a 16-row board, through either one full-height line or two 8-row halves.
 * CaptureMessage turns the text into zero-ended bytes, which the lines read by position. RunFrame
 * counts frames and steps the lines that are due; when a part ends, SwitchMode or LeaveSection
 * works out where reading goes on and which mode follows. twoLine_ selects both the lines that are
 * stepped and the ones Dot reads, so it must change together with their positions.
 */
#include "emulator/StringEmu16Engine.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

#include "messages/BoardText.h"
#include "messages/CodePage.h"

namespace ornivel {

namespace {

constexpr int kDefaultTextBytes = 50;

std::vector<std::uint8_t> DefaultText() {
    std::vector<std::uint8_t> out;
    for (const QChar c : QStringLiteral(" Проверка исправности табло"))
        out.push_back(codepage::UnicodeToOem(c.unicode()));
    // The 27 characters are padded with 23 spaces to 50 bytes, and the two zeros make 52.
    out.resize(kDefaultTextBytes, ' ');
    out.push_back(0);
    out.push_back(0);
    return out;
}

} // namespace

// shared_ holds the address of message_, not its bytes, so the pointer stays good when a new
// message is assigned. The fonts are held by address too and must outlive the engine.
StringEmu16Engine::StringEmu16Engine(const GlyphFonts& fonts, int width, Clock clock)
    : width_(std::clamp(width, kMinWidth, kMaxWidth))
    , clock_(std::move(clock))
    , message_{0, 0}
    , shared_{&message_, &fonts, &clock_, width_}
    , one_(Emu16Line::Kind::Whole, shared_)
    , upper_(Emu16Line::Kind::Half, shared_)
    , lower_(Emu16Line::Kind::Half, shared_) {}

// Converts the message symbol by symbol and stops at the first one that would pass kMessageLimit,
// so no symbol is cut in half. The two closing zeros come on top of the limit.
std::vector<std::uint8_t> StringEmu16Engine::CaptureMessage(const Message& message) {
    const auto length = qsizetype(message.size());
    const auto breaks = qsizetype(std::count_if(message.begin(), message.end(),
                                                [](const MessageChar& c) { return c.IsBreak(); }));
    // The editor's text length counts CR LF for a line break, its positions one character.
    const qsizetype positions = std::min<qsizetype>(length + breaks, kMessageLimit);
    QByteArray bytes;
    QByteArray symbol;
    for (qsizetype i = 0; i < std::min(positions, length); ++i) {
        symbol.clear();
        const MessageChar& c = message[std::size_t(i)];
        if (c.IsBreak())
            symbol.append('\r');
        else
            AppendBoardBytes(symbol, c, kRunningString, kEmu16EffectEscape);
        if (bytes.size() + symbol.size() > kMessageLimit)
            break;
        bytes.append(symbol);
    }
    // Every second position past the end of the text adds CR LF.
    for (qsizetype pairs = std::max<qsizetype>(positions - length, 0) / 2; pairs > 0; --pairs) {
        if (bytes.size() + 2 > kMessageLimit)
            break;
        bytes.append("\r\n", 2);
    }
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    out.push_back(0);
    out.push_back(0);
    return out;
}

// The position goes back to 0 and the message is loaded before StartEngine, because ResetEngine
// looks at the byte at that position to decide whether there is anything to play.
void StringEmu16Engine::Activate(const Message& message) {
    one_.SetMsgPos(0);
    one_.SetColumnCounter(0);
    one_.SetGlyphWidth(8);
    LoadMessage(message);
    StartEngine();
}

void StringEmu16Engine::LoadMessage(const Message& message) {
    message_ = CaptureMessage(message);
}

void StringEmu16Engine::StartEngine() {
    one_.StartCounters();
    upper_.StartCounters();
    lower_.StartCounters();
    one_.ClearFront();
    ResetEngine();
    twoLine_ = false;
    leaveSection_ = false;
}

// Returns to one-line mode and lets the full-height line start from its current position; callers
// set that position first.
void StringEmu16Engine::ResetEngine() {
    upper_.SetLineDone(Emu16Line::Done::Running);
    lower_.SetLineDone(Emu16Line::Done::Running);
    twoLine_ = false;
    one_.ResetLine();
    // Reset where the message has nothing more to read (an empty message, or one that ends in
    // <S0>): the board falls back to its test text.
    if (ByteAt(one_.MsgPos()) != 0)
        return;
    // This overwrites the loaded message, so the test text keeps playing until LoadMessage brings
    // another.
    message_ = DefaultText();
    one_.SetMsgPos(0);
}

void StringEmu16Engine::Reset() {
    leaveSection_ = false;
    one_.SetMsgPos(0);
    one_.ClearFront();
    ResetEngine();
}

// Reads past either end give 0, the same as the end mark, so scans may look ahead without a bounds
// check and still stop.
std::uint8_t StringEmu16Engine::ByteAt(int pos) const {
    return pos >= 0 && std::size_t(pos) < message_.size() ? message_[std::size_t(pos)] : 0;
}

int StringEmu16Engine::PositionAfterCode(int position, LineState state) const {
    // A centred line measures the mode code that ends it without reading it; step over it.
    const bool coded =
        state.Is(LineState::Kind::ModeSwitch) || state.Is(LineState::Kind::Appearing);
    // With the escape at 10 and the code at 11, reading goes on at 12. If the bytes do not match,
    // the position is returned as it is.
    if (coded && ByteAt(position) == kEmu16EffectEscape && ByteAt(position + 1) == state.code)
        return position + 2;
    return position;
}

// Returns whether the picture should be taken again: in one-line mode only if the step drew
// something, in two-line mode on every frame, even when neither half was due.
bool StringEmu16Engine::RunFrame() {
    // The frame that finished both lines drew them; the section is left before the next one.
    if (leaveSection_) {
        leaveSection_ = false;
        LeaveSection();
    }
    // Tested after LeaveSection, which may have changed the mode, so this same frame already runs
    // in the new one.
    if (!twoLine_) {
        one_.CountFrame();
        if (!one_.TickDue())
            return false;
        const Emu16Line::TickOutcome r = one_.TickStep();
        one_.ClearTick();
        if (r.switchMode)
            SwitchMode();
        return r.drawn;
    }
    upper_.CountFrame();
    lower_.CountFrame();
    StepHalf(upper_);
    StepHalf(lower_);
    // A half that has no text in the section is marked Done from the start, so the section then
    // lasts as long as the other half.
    leaveSection_ =
        upper_.LineDone() == Emu16Line::Done::Done && lower_.LineDone() == Emu16Line::Done::Done;
    return true;
}

// The step's outcome is not used here; a half reports its end through LineDone, and a finished one
// is left alone until the next section.
void StringEmu16Engine::StepHalf(Emu16Line& line) {
    if (!line.TickDue() || line.LineDone() == Emu16Line::Done::Done)
        return;
    line.ClearTick();
    line.TickStep();
}

// Leaves one-line mode when the line has ended its part: into a two-line section, back to the
// start at the message's end so that it repeats, or on to the next one-line part.
void StringEmu16Engine::SwitchMode() {
    const LineState state = one_.State();
    const int pos = PositionAfterCode(one_.MsgPos(), state);
    one_.SetMsgPos(pos);
    sectionStart_ = pos;
    if (state.IsTwoLineSwitch()) {
        EnterTwoLine(state.code, pos, true);
    } else if (state.Is(LineState::Kind::MessageEnd)) {
        one_.SetMsgPos(0);
        upper_.SetMsgPos(0);
        lower_.SetMsgPos(0);
        sectionStart_ = 0;
        ResetEngine();
    } else {
        ResetEngine();
    }
}

// Starts a two-line section whose text begins at position. Both halves are first marked Done; the
// one named by code is then set running, and the other only if FindSection finds text for it.
void StringEmu16Engine::EnterTwoLine(std::uint8_t code, int position, bool clearFronts) {
    twoLine_ = true;
    upper_.SetLineDone(Emu16Line::Done::Done);
    lower_.SetLineDone(Emu16Line::Done::Done);
    if (clearFronts) {
        upper_.ClearFront();
        lower_.ClearFront();
    }
    upper_.ClearGlyph();
    lower_.ClearGlyph();
    // The section begins after the code that opened it; a line left unfound stays there too,
    // so it never counts as having read further.
    sectionStart_ = position;
    upper_.SetMsgPos(position);
    lower_.SetMsgPos(position);
    Emu16Line& named = code == Code(EffectCode::UpperLine) ? upper_ : lower_;
    named.SetLineDone(Emu16Line::Done::Running);
    if (code == Code(EffectCode::UpperLine))
        FindSection(lower_, Code(EffectCode::LowerLine));
    else
        FindSection(upper_, Code(EffectCode::UpperLine));
    // Done last, since ResetLine needs the final positions; a half with nothing to read must be
    // Done or the section would not end.
    for (Emu16Line* line : {&upper_, &lower_}) {
        line->ResetLine();
        if (line->AtMessageEnd())
            line->SetLineDone(Emu16Line::Done::Done);
    }
}

// Looks from sectionStart_ for the code that opens the other half's text. With the section
// starting at 2, two letters, then the escape at 4 and the code at 5, the half starts at 6. If the
// search fails, the half stays Done.
void StringEmu16Engine::FindSection(Emu16Line& line, std::uint8_t code) {
    for (int p = sectionStart_;;) {
        const std::uint8_t b = ByteAt(p);
        if (b == 0)
            return;
        if (b != kEmu16EffectEscape) {
            ++p;
            continue;
        }
        const std::uint8_t c = ByteAt(p + 1);
        if (c == Code(EffectCode::OneLine)) {
            one_.SetMsgPos(p);
            return;
        }
        if (c == code) {
            line.SetMsgPos(p + 2);
            line.SetLineDone(Emu16Line::Done::Running);
            return;
        }
        // The sought code was handled above, so this is the opening half's own code again: a new
        // section starts here, and the search must not run into it.
        if (c == Code(EffectCode::UpperLine) || c == Code(EffectCode::LowerLine))
            return;
        // Steps over the escape and its code together, so that the code byte is not taken for
        // text.
        p += 2;
    }
}

void StringEmu16Engine::LeaveSection() {
    // The half that read further knows what ended the section, so its state decides what follows;
    // on a tie it is the upper one.
    const Emu16Line& further = lower_.MsgPos() > upper_.MsgPos() ? lower_ : upper_;
    const LineState state = further.State();
    const int pos = PositionAfterCode(further.MsgPos(), state);
    sectionStart_ = pos;
    one_.SetMsgPos(pos);
    upper_.SetMsgPos(pos);
    lower_.SetMsgPos(pos);
    if (state.IsTwoLineSwitch()) {
        // The fronts are not cleared between adjoining sections, unlike on entry from one-line
        // mode.
        EnterTwoLine(state.code, pos, false);
        return;
    }
    if (state.Is(LineState::Kind::MessageEnd)) {
        sectionStart_ = 0;
        one_.SetMsgPos(0);
        upper_.SetMsgPos(0);
        lower_.SetMsgPos(0);
        // A message that opens with a two-line code repeats straight into that section, at
        // position 2 just after the code, without passing through one-line mode.
        const std::uint8_t first = ByteAt(1);
        if (ByteAt(0) == kEmu16EffectEscape &&
            (first == Code(EffectCode::UpperLine) || first == Code(EffectCode::LowerLine))) {
            EnterTwoLine(first, 2, false);
            return;
        }
    }
    ReturnToOneLine();
}

void StringEmu16Engine::ReturnToOneLine() {
    one_.ClearFront();
    twoLine_ = false;
    ResetEngine();
}

const Emu16Line& StringEmu16Engine::LineOfRow(int row) const {
    if (!twoLine_)
        return one_;
    return row < 8 ? upper_ : lower_;
}

std::uint8_t StringEmu16Engine::Dot(int row, int column) const {
    const Emu16Line& line = LineOfRow(row);
    // Each half has its own image with rows 0 to 7, so board row 11 is row 3 of the lower one; at
    // width 128, column 5 is then index 3 * 128 + 5 = 389.
    const int r = twoLine_ ? row % 8 : row;
    return line.FrontImage()[std::size_t(r * width_ + column)];
}

BlinkState StringEmu16Engine::BlinkOfRow(int row) const {
    return LineOfRow(row).Blink();
}

// Blinking is applied while reading, so the stored image stays unchanged and a later steady phase
// shows it as it was.
bool StringEmu16Engine::ShownLit(int row, int column) const {
    const bool on = Dot(row, column) != 0;
    switch (BlinkOfRow(row)) {
    case BlinkState::Dark:
        return false;
    case BlinkState::Inverted:
        return !on;
    case BlinkState::Steady:
        break;
    }
    return on;
}

// Fills out row after row with exactly 1 or 0 per dot, reusing the caller's buffer.
void StringEmu16Engine::RenderShown(std::vector<std::uint8_t>& out) const {
    out.resize(std::size_t(kRows * width_));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < width_; ++c)
            out[std::size_t(r * width_ + c)] = ShownLit(r, c) ? 1 : 0;
}

} // namespace ornivel
