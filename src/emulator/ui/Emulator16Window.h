#pragma once
// Emulator16Window: the emulator window of a board 16 dots high. It loads the glyph fonts when it
// opens, captures the message and starts its own StringEmu16Engine, then runs one frame every
// 15 ms while "Старт" is in force; "Стоп" freezes the picture, "Сброс" plays from the start.
// Not modal: the main window stays usable beside it. UI thread only.

#include <QStringList>

#include <memory>
#include <vector>

#include "emulator/GlyphFonts.h"
#include "emulator/StringEmu16Engine.h"
#include "emulator/ui/EmulatorWindow.h"
#include "messages/Message.h"

namespace ornivel {

class Emulator16Window : public EmulatorWindow {
    Q_OBJECT
public:
    // Opens a new window for a board `width` dots wide playing `message`, owned by `owner` and
    // deleted when closed; the frame loop waits for "Старт". When owner has such a window open
    // for the same width and message, that one is brought forward instead. Returns nullptr, with
    // the error box shown and no window left, when a font file cannot be read from
    // `fontSearchPath`. The clock feeds the time and date fields (system clock when empty).
    static Emulator16Window* Open(QWidget* owner, int width, const Message& message,
                                  Clock clock = {},
                                  const QStringList& fontSearchPath = DefaultFontSearchPath());

    const StringEmu16Engine& Engine() const { return *engine_; }

protected:
    bool RunFrame() override;
    void ShowPicture() override;
    void ApplyZoom() override;

private:
    Emulator16Window(QWidget* owner, EmulatorShows shows);

    void StartOrStop();
    void Restart();
    void SizeWindow();

    GlyphFonts fonts_;
    std::unique_ptr<StringEmu16Engine> engine_; // uses fonts_
    std::vector<std::uint8_t> shown_;
};

} // namespace ornivel
