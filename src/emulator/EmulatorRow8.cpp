#include "emulator/EmulatorRow8.h"

#include <QtGlobal>

#include <algorithm>

#include "emulator/DateFields.h"
#include "messages/BoardText.h"
#include "messages/EffectCode.h"

namespace ornivel {
namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kSpace = 0x20;
constexpr int kSlideSteps = 8;
constexpr int kPauseUnits[] = {5, 10, 30, 50, 100}; // <P1> .. <P5>

} // namespace

EmulatorRow8::EmulatorRow8(int rowCount, int widthDots, int boardType, int rowIndex,
                           SharedRowState& shared)
    : shared_(shared)
    , rowCount_(rowCount)
    , widthBytes_(widthDots / 8)
    , boardType_(boardType)
    , rowIndex_(rowIndex)
    , lineBuf_(std::size_t(4 * widthBytes_ / 3 + 1), kSpace) // room for the narrowest font + 1
    , workImage_(widthBytes_)
    , frameOne_(widthBytes_)
    , frameTwo_(widthBytes_) {}

void EmulatorRow8::Advance() {
    while (Step()) {
    }
}

void EmulatorRow8::StartAt(int position, int line) {
    msgPos_ = position;
    lineCounter_ = line;
}

void EmulatorRow8::Reset() {
    workImage_.Clear();
    frameOne_.Clear();
    frameTwo_.Clear();
    // Ready is the row's answer to the frame loop, not a line default: a row waiting for its page
    // to start keeps waiting for it, or no page would ever start again.
    const bool ready = flags.Ready;
    ResetLine();
    flags.Ready = ready;
    // The buffer was emptied; what waited behind a wrapped line goes with it.
    if (then_ == Then::KeepRest)
        then_ = Then::ReadLine;
}

// One move of the step machine; false when the row stands at a wait point.
bool EmulatorRow8::Step() {
    switch (phase_) {
    case Phase::SelectLine:
        hasLine_ = SelectLine();
        flags.Ready = true;
        phase_ = Phase::WaitLinesGo;
        return true;
    case Phase::WaitLinesGo:
        if (!shared_.LinesGo || linesGoTaken_ == shared_.linesGoRaise) {
            flags.Waiting = true;
            return false;
        }
        linesGoTaken_ = shared_.linesGoRaise;
        ResetLine();
        if (hasLine_) {
            phase_ = Phase::ReadLine;
        } else {
            phase_ = Phase::LineEnd;
            AddChar(kSpace); // fits: every font holds at least one character
        }
        return true;
    case Phase::ReadLine:
        ReadNext();
        return true;
    case Phase::LineEnd:
        if (lineLen_ != 0)
            StartShow(Then::SelectLine);
        else
            phase_ = Phase::SelectLine;
        return true;
    case Phase::ShowLine:
        return RunShowLine();
    case Phase::Pause:
        if (flags.PauseCount != 0) {
            flags.Waiting = true;
            return false;
        }
        if (pauseEndsShow_)
            FinishShow();
        else
            phase_ = Phase::ReadLine;
        return true;
    }
    return false;
}

// Deals the lines to the rows in turn: with N rows, page k shows lines kN .. kN+N-1.
bool EmulatorRow8::SelectLine() {
    const auto* msg = reinterpret_cast<const std::uint8_t*>(shared_.message.constData());
    const int len = int(shared_.message.size());
    for (;;) {
        if (msgPos_ >= len) {
            msgPos_ = 0;
            const bool noLine = lineCounter_ % rowCount_ <= rowIndex_;
            lineCounter_ = 0;
            if (noLine)
                return false;
        }
        if (lineCounter_ % rowCount_ == rowIndex_) {
            ++lineCounter_;
            if (msg[msgPos_] == kCR) { // an empty line
                msgPos_ += 2;
                return false;
            }
            return true;
        }
        // An effect code is skipped with its escape, so a code equal to CR is no line break.
        if (msg[msgPos_] == kWireEffectEscape) {
            msgPos_ += 2;
            continue;
        }
        if (msg[msgPos_] == kCR) {
            ++msgPos_;
            ++lineCounter_;
        }
        ++msgPos_;
    }
}

void EmulatorRow8::ResetLine() {
    speed_ = 1;
    letterIndex_ = 0;
    effectStep_ = 0;
    lineLen_ = 0;
    running_ = false;
    centring_ = true;
    flags.Ready = false;
    SetFont(8, false);
    const bool runningString = boardType_ == kRunningString;
    effect_ = runningString ? 0 : Code(EffectCode::Appear0);
    pauseValue_ = runningString ? 10 : 5;
}

void EmulatorRow8::SetFont(int size, bool vertical) {
    if (vertical) {
        pitch_ = 9;
        glyphs_ = size == 8 ? &kGlyphsVertical1 : &kGlyphsVertical2;
        maxChars_ = 8 * widthBytes_ / 9;
    } else {
        pitch_ = size;
        glyphs_ = size == 8 ? &kGlyphs8x8 : &kGlyphs6x8;
        maxChars_ = size == 8 ? widthBytes_ : 4 * widthBytes_ / 3;
    }
    colBit_ = pitch_ - 1;
}

void EmulatorRow8::ReadNext() {
    if (fieldPos_ < fieldText_.size()) {
        AddChar(std::uint8_t(fieldText_[fieldPos_++]));
        return;
    }
    const auto* msg = reinterpret_cast<const std::uint8_t*>(shared_.message.constData());
    const int len = int(shared_.message.size());
    if (msgPos_ >= len || msg[msgPos_] == kCR) {
        msgPos_ += 2; // past CR LF
        if (msgPos_ > len) {
            msgPos_ = 0;
            lineCounter_ = 0;
        }
        phase_ = Phase::LineEnd;
        return;
    }
    const std::uint8_t b = msg[msgPos_++];
    if (b != kWireEffectEscape)
        AddChar(b);
    else if (msgPos_ < len) // a lone escape at the very end is no effect
        DoEffect(msg[msgPos_++]);
}

void EmulatorRow8::DoEffect(std::uint8_t c) {
    if (IsFieldCode(c)) {
        fieldText_ = FieldText(c, shared_.clock());
        fieldPos_ = 0;
        return;
    }
    if (lineLen_ != 0) {
        pendingCode_ = c;
        StartShow(Then::ApplyEffect);
        return;
    }
    ApplyEffect(c);
}

void EmulatorRow8::ApplyEffect(std::uint8_t c) {
    if (c >= Code(EffectCode::Speed1) && c <= Code(EffectCode::Speed6)) {
        speed_ = c - Code(EffectCode::Speed1);
        effect_ = 0;
    } else if (c == Code(EffectCode::CentringOff) || c == Code(EffectCode::CentringOn)) {
        centring_ = c == Code(EffectCode::CentringOn);
    } else if (c >= Code(EffectCode::Appear0) && c <= Code(EffectCode::Appear10)) {
        effect_ = c;
    } else if (c >= Code(EffectCode::Pause1) && c <= Code(EffectCode::Pause5)) {
        pauseValue_ = kPauseUnits[c - Code(EffectCode::Pause1)];
        StartPause(false);
    } else if (c == Code(EffectCode::PauseOff)) {
        pauseValue_ = 0;
    } else if (c == Code(EffectCode::Font6) || c == Code(EffectCode::Font8)) {
        SetFont(c == Code(EffectCode::Font8) ? 8 : 6, false);
    } else if (c == Code(EffectCode::FontV1) || c == Code(EffectCode::FontV2)) {
        SetFont(c == Code(EffectCode::FontV1) ? 8 : 6, true);
    } else {
        // A code this board does not know: from the next pass on it shows as two blanks.
        shared_.message[msgPos_ - 2] = char(kSpace);
        shared_.message[msgPos_ - 1] = char(kSpace);
    }
}

void EmulatorRow8::AddChar(std::uint8_t c) {
    lineBuf_[std::size_t(lineLen_++)] = c;
    if (lineLen_ <= maxChars_)
        return;
    if (effect_ != 0 && centring_) { // word wrap at the last space that fits
        int cut = maxChars_;
        for (int i = maxChars_; i >= 0; --i) {
            if (lineBuf_[std::size_t(i)] == kSpace) {
                cut = i;
                break;
            }
        }
        lineLen_ = cut;
        restFrom_ = lineBuf_[std::size_t(maxChars_)] == kSpace || cut < maxChars_ ? cut + 1 : cut;
    } else {
        lineLen_ = maxChars_;
        restFrom_ = maxChars_;
    }
    restTo_ = maxChars_;
    StartShow(Then::KeepRest);
}

void EmulatorRow8::StartShow(Then then) {
    running_ = true;
    then_ = then;
    presentNext_ = false;
    phase_ = Phase::ShowLine;
}

// Repeats the step of the current effect until it has finished. False when blocked.
bool EmulatorRow8::RunShowLine() {
    if (presentNext_) {
        if (!Present())
            return false;
        presentNext_ = false;
        if (lastStep_)
            EndShowLoop();
        return true;
    }
    const int e = effect_;
    if (e >= Code(EffectCode::Appear1) && e <= Code(EffectCode::Appear9) && !StepGate())
        return false;
    if (!running_) { // reset since the last step
        EndShowLoop();
        return true;
    }
    bool finished = false;
    switch (e) {
    case 0:
        lastStep_ = ScrollStep();
        presentNext_ = true;
        return true;
    case Code(EffectCode::Appear0):
        RenderLine();
        lastStep_ = true;
        presentNext_ = true;
        return true;
    case Code(EffectCode::Appear10):
        lastStep_ = LetterStep();
        presentNext_ = true;
        return true;
    case Code(EffectCode::Appear1):
    case Code(EffectCode::Appear2):
    case Code(EffectCode::Appear3):
    case Code(EffectCode::Appear4):
        finished = SlideStep(e == Code(EffectCode::Appear1) || e == Code(EffectCode::Appear3),
                             e == Code(EffectCode::Appear3) || e == Code(EffectCode::Appear4));
        break;
    case Code(EffectCode::Appear5):
        finished = DissolveStep();
        break;
    default: // curtains
        finished = CurtainStep(e == Code(EffectCode::Appear6) || e == Code(EffectCode::Appear7),
                               e == Code(EffectCode::Appear7) || e == Code(EffectCode::Appear9));
        break;
    }
    if (finished)
        EndShowLoop();
    return true;
}

void EmulatorRow8::EndShowLoop() {
    if (effect_ != 0)
        StartPause(true);
    else
        FinishShow();
}

void EmulatorRow8::FinishShow() {
    lineLen_ = 0;
    phase_ = Phase::ReadLine;
    switch (then_) {
    case Then::ReadLine:
        break;
    case Then::SelectLine:
        phase_ = Phase::SelectLine;
        break;
    case Then::ApplyEffect:
        ApplyEffect(pendingCode_);
        break;
    case Then::KeepRest:
        std::copy(lineBuf_.begin() + restFrom_, lineBuf_.begin() + restTo_ + 1, lineBuf_.begin());
        lineLen_ = std::max(0, restTo_ - restFrom_ + 1);
        break;
    }
}

void EmulatorRow8::StartPause(bool endsShow) {
    flags.PauseCount = std::uint8_t(pauseValue_);
    pauseEndsShow_ = endsShow;
    phase_ = Phase::Pause;
}

int EmulatorRow8::LeftoverWidth() const {
    const int leftover = std::max(0, workImage_.WidthDots() - lineLen_ * pitch_);
    return centring_ ? leftover / 2 : leftover;
}

void EmulatorRow8::FeedColumn(RowImage& image, std::uint8_t c, int bit) const {
    const auto& glyph = (*glyphs_)[c];
    const int last = image.WidthDots() - 1;
    for (int r = 0; r < RowImage::kRows; ++r) {
        if ((glyph[std::size_t(r)] >> bit) & 1)
            image.SetDot(r, last, true);
    }
}

// The whole line at once: right-aligned, then moved left by the leftover width, so it ends
// left-aligned, or centred with the odd dot in the left margin.
void EmulatorRow8::RenderLine() {
    Q_ASSERT(lineLen_ <= maxChars_); // every font change and reset empties the buffer
    workImage_.Clear();
    int dot = workImage_.WidthDots() - lineLen_ * pitch_ - LeftoverWidth();
    for (int i = 0; i < lineLen_; ++i) {
        const auto& glyph = (*glyphs_)[lineBuf_[std::size_t(i)]];
        for (int bit = pitch_ - 1; bit >= 0; --bit, ++dot) {
            for (int r = 0; r < RowImage::kRows; ++r) {
                if ((glyph[std::size_t(r)] >> bit) & 1)
                    workImage_.SetDot(r, dot, true);
            }
        }
    }
}

bool EmulatorRow8::ScrollStep() {
    if (lineLen_ == 0)
        return true;
    workImage_.ShiftRunLeft(0, workImage_.WidthDots() - 1);
    FeedColumn(workImage_, lineBuf_[std::size_t(letterIndex_)], colBit_);
    if (--colBit_ < 0) {
        colBit_ = pitch_ - 1;
        if (++letterIndex_ >= lineLen_) {
            letterIndex_ = 0;
            return true;
        }
    }
    return false;
}

bool EmulatorRow8::Present() {
    flags.Waiting = true;
    if (flags.Pending)
        return false;
    Hidden() = workImage_;
    flags.Pending = true;
    return true;
}

// The wait before each step of the effects that draw on screen or hand over every step: the
// last frame is on screen and, except for the curtains, a speed tick has come.
bool EmulatorRow8::StepGate() {
    flags.Waiting = true;
    if (flags.Pending)
        return false;
    if (effect_ >= Code(EffectCode::Appear6))
        return true;
    if (!flags.StepAllowed)
        return false;
    flags.StepAllowed = false;
    if (effect_ == Code(EffectCode::Appear5))
        flags.Waiting = false;
    return true;
}

bool EmulatorRow8::SlideStep(bool fromBelow, bool push) {
    const int s = effectStep_;
    if (s == 0)
        RenderLine();
    RowImage& image = OnScreen();
    if (fromBelow) {
        for (int r = push ? 0 : 7 - s; r <= 6; ++r)
            image.CopyRow(r, image, r + 1);
        image.CopyRow(7, workImage_, s);
    } else {
        for (int r = push ? 7 : s; r >= 1; --r)
            image.CopyRow(r, image, r - 1);
        image.CopyRow(0, workImage_, 7 - s);
    }
    if (++effectStep_ < kSlideSteps)
        return false;
    effectStep_ = 0;
    return true;
}

bool EmulatorRow8::DissolveStep() {
    const int s = effectStep_;
    if (s == 0)
        RenderLine();
    RowImage& image = OnScreen();
    for (int i = 0; i < RowImage::kRows; ++i) {
        const int r = (s + 1 + i) % RowImage::kRows;
        const auto mask = std::uint8_t(1 << (5 * i % 8));
        std::uint8_t* to = image.Row(r);
        const std::uint8_t* from = workImage_.Row(r);
        for (int x = 0; x < widthBytes_; ++x)
            to[x] = std::uint8_t((to[x] & ~mask) | (from[x] & mask));
    }
    if (++effectStep_ < kSlideSteps)
        return false;
    effectStep_ = 0;
    return true;
}

// Two curtains, one per half, each one dot per step. The centre is the middle dot of the board;
// on boards of a multiple of 16 dots it is the byte boundary the boards use.
bool EmulatorRow8::CurtainStep(bool toCentre, bool push) {
    const int k = ++effectStep_;
    if (k == 1)
        RenderLine();
    const int half = 4 * widthBytes_;
    const int last = 8 * widthBytes_ - 1;
    const int centre = half;
    const int n = push ? half : k;
    RowImage& image = Hidden();
    image = OnScreen();
    if (toCentre) {
        image.ShiftRunLeft(last - n + 1, last);
        image.ShiftRunRight(0, n - 1);
        for (int r = 0; r < RowImage::kRows; ++r) {
            image.SetDot(r, last, workImage_.Dot(r, centre));
            image.SetDot(r, 0, workImage_.Dot(r, centre - 1));
        }
        workImage_.ShiftRunLeft(centre, last);
        workImage_.ShiftRunRight(0, centre - 1);
    } else {
        image.ShiftRunLeft(centre - n, centre - 1);
        image.ShiftRunRight(centre, centre + n - 1);
        for (int r = 0; r < RowImage::kRows; ++r) {
            image.SetDot(r, centre - 1, workImage_.Dot(r, 0));
            image.SetDot(r, centre, workImage_.Dot(r, last));
        }
        workImage_.ShiftRunLeft(0, centre - 1);
        workImage_.ShiftRunRight(centre, last);
    }
    flags.Pending = true;
    if (k < half)
        return false;
    effectStep_ = 0;
    return true;
}

// Letters come in from the right edge one after the other, each sliding left to the place
// RenderLine would give it while the letters already placed stay still.
bool EmulatorRow8::LetterStep() {
    if (lineLen_ == 0)
        return true;
    const int width = workImage_.WidthDots();
    if (letterIndex_ == 0 && colBit_ == pitch_ - 1) {
        workImage_.Clear();
        letterMargin_ = LeftoverWidth();
    }
    const std::uint8_t c = lineBuf_[std::size_t(letterIndex_)];
    if (c != kSpace) {
        const int travel = (lineLen_ - letterIndex_) * pitch_ + letterMargin_;
        if (effectStep_ < travel) {
            workImage_.ShiftRunLeft(width - travel, width - 1);
            ++effectStep_;
            if (colBit_ >= 0)
                FeedColumn(workImage_, c, colBit_--);
            return false;
        }
        effectStep_ = 0; // a letter travels at least its own width, so it is complete here
    }
    colBit_ = pitch_ - 1;
    if (++letterIndex_ < lineLen_)
        return false;
    letterIndex_ = 0;
    return true;
}

} // namespace ornivel
