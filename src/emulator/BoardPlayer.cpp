/*
 * Puts two emulators behind the BoardPlayer interface, so a caller can step frames and fetch the
 * picture without knowing the board's height. PlayOnBoard picks the player from the board kind;
 * the player's constructor builds its engine through StartRun8 or StartEngine16 and owns it. Both
 * players are running once constructed, so RunFrame and Render can follow at once.
 */
#include "emulator/BoardPlayer.h"

#include "emulator/CapturedMessage.h"

namespace ornivel {
namespace {

class Rows8Player final : public BoardPlayer {
public:
    Rows8Player(const BoardKind& kind, const Message& message, int startLine, Clock clock)
        : run_(StartRun8(message, kind.type, kind.lines, kind.width, std::move(clock))) {
        if (kind.type == kTextScreen)
            run_->StartAtLine(startLine / run_->RowCount() * run_->RowCount());
        run_->Start();
    }

    LedBoard Board() const override { return LedBoard::Rows8; }
    int FrameMilliseconds() const override { return EmulatorRun8::kFrameMilliseconds; }
    int Columns() const override { return run_->Width(); }
    // The rows of the board stand on top of each other, each RowImage::kRows dots high.
    int Rows() const override { return RowImage::kRows * run_->RowCount(); }
    bool RunFrame() override { return run_->Frame(); }
    void Render(std::vector<std::uint8_t>& lit) const override { lit = run_->Picture().lit; }

private:
    std::unique_ptr<EmulatorRun8> run_;
};

class Rows16Player final : public BoardPlayer {
public:
    Rows16Player(const BoardKind& kind, const Message& message, const GlyphFonts& fonts,
                 Clock clock)
        : engine_(StartEngine16(fonts, kind.width, message, std::move(clock))) {}

    LedBoard Board() const override { return LedBoard::Rows16; }
    int FrameMilliseconds() const override { return StringEmu16Engine::kFrameMilliseconds; }
    int Columns() const override { return engine_->Width(); }
    int Rows() const override { return StringEmu16Engine::kRows; }
    bool RunFrame() override { return engine_->RunFrame(); }
    void Render(std::vector<std::uint8_t>& lit) const override { engine_->RenderShown(lit); }

private:
    std::unique_ptr<StringEmu16Engine> engine_;
};

} // namespace

std::unique_ptr<EmulatorRun8> StartRun8(const Message& message, int type, int countString,
                                        int widthDots, Clock clock) {
    // Any type other than a text screen runs as a running string, and then has one row whatever
    // countString says. The message is loaded for the same type as the run.
    const int boardType = type == kTextScreen ? kTextScreen : kRunningString;
    // Start() is left to the caller, who may first choose the line to begin at.
    return std::make_unique<EmulatorRun8>(LoadMessage(message, boardType), widthDots, boardType,
                                          boardType == kTextScreen ? countString : 1,
                                          std::move(clock));
}

std::unique_ptr<StringEmu16Engine> StartEngine16(const GlyphFonts& fonts, int widthDots,
                                                 const Message& message, Clock clock) {
    auto engine = std::make_unique<StringEmu16Engine>(fonts, widthDots, std::move(clock));
    // Here the message is already active on return, so no further call is needed before the first
    // frame.
    engine->Activate(message);
    return engine;
}

std::unique_ptr<BoardPlayer> PlayOnBoard(const BoardKind& kind, const Message& message,
                                         int startLine, const GlyphFonts& fonts, Clock clock) {
    // Every height other than kHeight16 goes to the 8-row player. The fonts matter only to the
    // 16-row one, startLine only to an 8-row text screen.
    if (kind.height == kHeight16)
        return std::make_unique<Rows16Player>(kind, message, fonts, std::move(clock));
    return std::make_unique<Rows8Player>(kind, message, startLine, std::move(clock));
}

} // namespace ornivel
