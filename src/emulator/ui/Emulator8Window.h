#pragma once
// Emulator8Window: the emulator window of a board 8 dots high (a running string, or a text screen
// of up to ten 8-dot lines). It plays the message it was opened with on its own EmulatorRun8,
// one frame every 20 ms from the moment it is shown; "Старт"/"Стоп" let the rows run or freeze
// them, "Сброс" resets them. Each window has its own engine, so several may be open at once.
// UI thread only.

#include <memory>

#include "emulator/EmulatorRun8.h"
#include "emulator/ui/EmulatorWindow.h"
#include "messages/Message.h"

namespace ornivel {

class Emulator8Window : public EmulatorWindow {
    Q_OBJECT
public:
    // Opens a new window for a board of the given Type, CountString and Width (dots), playing
    // `message`, owned by `owner` and deleted when closed; when owner has such a window open
    // for the same board settings and message, that one is brought forward instead. The clock
    // feeds the time and date fields (the system clock when empty).
    static Emulator8Window* Open(QWidget* owner, int type, int countString, int width,
                                 const Message& message, Clock clock = {});

    const EmulatorRun8& Engine() const { return *run_; }

protected:
    bool RunFrame() override;
    void ShowPicture() override;
    void ApplyZoom() override;
    void Drawn() override;

private:
    Emulator8Window(QWidget* owner, EmulatorShows shows, Clock clock);

    void StartOrStop();
    void Restart();
    void UpdateSize();

    std::unique_ptr<EmulatorRun8> run_;
};

} // namespace ornivel
