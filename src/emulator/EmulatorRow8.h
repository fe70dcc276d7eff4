#pragma once
// EmulatorRow8: one line ("row") of an 8-dot board in the emulator. It picks its lines of the
// shared captured message page by page, plays them with their effects, fonts, pauses and inserted
// fields, and hands finished pictures to the frame loop through two displayed images.
//
// A row is a step machine: Advance() runs it until it stands at a wait point (the page start,
// a frame hand-over, an effect step, a pause), and the frame loop (EmulatorRun8) releases it
// through the handshake flags once per drawn frame. A row never stops between wait points, so
// freezing or resetting it between two calls of Advance() cannot tear its state. A row, its
// shared state and its frame loop belong to one thread.

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <vector>

#include "emulator/Clock.h"
#include "emulator/GlyphTables.h"
#include "emulator/RowImage.h"

namespace ornivel {

// What all rows of one emulator share. The frame loop owns it; the rows write `message` only to
// neutralise the codes they do not act on (two spaces in place of escape and code).
struct SharedRowState {
    QByteArray message;        // the captured message
    Clock clock;               // read when a time or date code is read
    bool LinesGo = true;       // every row was Ready at the last drawn frame (set at creation)
    unsigned linesGoRaise = 1; // counts the raises of LinesGo; a row takes each raise once
};

// The flags a row exchanges with the frame loop, named as the handshake names them.
struct RowHandshake {
    bool Ready = false;          // row: chose its next line and waits for LinesGo
    bool Waiting = false;        // row: stands at a wait point; loop: cleared with Pending
    bool Pending = false;        // row: a new frame waits in the hidden displayed image
    bool StepAllowed = false;    // loop: a speed tick came; the row clears it when it steps
    bool ShowFrameTwo = false;   // loop: FrameTwo is on screen (else FrameOne)
    std::uint8_t PauseCount = 0; // row sets it, loop lowers it once per pause unit
};

class EmulatorRow8 {
public:
    // widthDots a multiple of 8 from 16 to 8192 (EmulatorRun8::ShownWidth), boardType
    // kRunningString or kTextScreen, rowIndex 0 = top of rowCount rows. `shared` must outlive the
    // row.
    EmulatorRow8(int rowCount, int widthDots, int boardType, int rowIndex, SharedRowState& shared);

    // Runs the row until it stands at a wait point.
    void Advance();
    // Before the first Advance(): the row looks for its line from byte `position` of the
    // message, the start of line `line`, as it would after the lines before it.
    void StartAt(int position, int line);
    // "Сброс": clears the three images and restores the line defaults; the row goes on from its
    // place in the message. Call between two Advance() calls.
    void Reset();

    RowHandshake flags;

    // 0..5: the row steps once every Speed() + 1 drawn frames.
    int Speed() const { return speed_; }
    // The image the window draws: FrameTwo when ShowFrameTwo, else FrameOne.
    const RowImage& DisplayedImage() const { return flags.ShowFrameTwo ? frameTwo_ : frameOne_; }

    // The line state, for inspection.
    int Effect() const { return effect_; }
    int Pitch() const { return pitch_; }
    int MaxChars() const { return maxChars_; }
    bool Centring() const { return centring_; }
    int PauseValue() const { return pauseValue_; }

private:
    enum class Phase : std::uint8_t { SelectLine, WaitLinesGo, ReadLine, LineEnd, ShowLine, Pause };
    // Where a row goes when ShowLine has finished.
    enum class Then : std::uint8_t { ReadLine, SelectLine, ApplyEffect, KeepRest };

    bool Step();
    bool SelectLine();
    void ResetLine();
    void SetFont(int size, bool vertical);
    void ReadNext();
    void DoEffect(std::uint8_t code);
    void ApplyEffect(std::uint8_t code);
    void AddChar(std::uint8_t c);
    void StartShow(Then then);
    bool RunShowLine();
    void EndShowLoop();
    void FinishShow();
    void StartPause(bool endsShow);
    int LeftoverWidth() const;
    void FeedColumn(RowImage& image, std::uint8_t c, int bit) const;
    void RenderLine();
    bool ScrollStep();
    bool Present();
    bool StepGate();
    bool SlideStep(bool fromBelow, bool push);
    bool DissolveStep();
    bool CurtainStep(bool toCentre, bool push);
    bool LetterStep();
    RowImage& OnScreen() { return flags.ShowFrameTwo ? frameTwo_ : frameOne_; }
    RowImage& Hidden() { return flags.ShowFrameTwo ? frameOne_ : frameTwo_; }

    SharedRowState& shared_;
    const int rowCount_;
    const int widthBytes_;
    const int boardType_;
    const int rowIndex_;

    // Line state.
    int effect_ = 0; // 0 scrolling, else the appearance code
    int lineLen_ = 0;
    int effectStep_ = 0;
    int letterIndex_ = 0;
    int letterMargin_ = 0; // left margin of a letter-by-letter line
    int pauseValue_ = 0;
    bool running_ = false;
    bool centring_ = false;
    int msgPos_ = 0;
    int lineCounter_ = 0;
    int pitch_ = 8;
    int maxChars_ = 0;
    int colBit_ = 7;
    int speed_ = 0;
    const GlyphTable* glyphs_ = &kGlyphs8x8;
    std::vector<std::uint8_t> lineBuf_;
    RowImage workImage_;
    RowImage frameOne_;
    RowImage frameTwo_;

    // Step machine.
    Phase phase_ = Phase::SelectLine;
    Then then_ = Then::ReadLine;
    bool hasLine_ = false;
    bool lastStep_ = false;    // the effect step before the pending Present was its last
    bool presentNext_ = false; // ShowLine stands at the Present after a step
    bool pauseEndsShow_ = false;
    std::uint8_t pendingCode_ = 0;
    int restFrom_ = 0; // characters restFrom_..restTo_ of lineBuf_ wait for the next show
    int restTo_ = 0;
    QByteArray fieldText_; // text of a time or date code still to be added
    int fieldPos_ = 0;
    unsigned linesGoTaken_ = 0;
};

} // namespace ornivel
