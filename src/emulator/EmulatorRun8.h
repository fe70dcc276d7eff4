#pragma once
// The 8-row emulator without its window: the rows of one board (one for a running string, one
// per line of a text screen), the message they share, and the per-frame logic of the frame loop.
// The LED window calls Frame() once per 20 ms frame and, when it returns true, draws each row's
// DisplayedImage() (or Picture()); "Старт"/"Стоп" are Start()/Stop(), "Сброс" is Reset(). The
// command line and the tests drive it the same way, frame by frame, so a run is deterministic.
// Everything here belongs to the thread that calls Frame() (the UI thread for the window).

#include <memory>
#include <vector>

#include "emulator/CapturedMessage.h"
#include "emulator/EmulatorRow8.h"
#include "emulator/LedPicture.h"

namespace ornivel {

class EmulatorRun8 {
public:
    static constexpr int kMaxRows = 10;
    static constexpr int kMinWidthBytes = 2;
    static constexpr int kMaxWidthBytes = 1024;
    static constexpr int kFramesPerPauseUnit = 10;
    static constexpr int kFrameMilliseconds = 20;

    // The dots an 8-row board of `widthDots` shows: its whole bytes (widthDots / 8), held to
    // kMinWidthBytes..kMaxWidthBytes. The dots past the last whole byte (a width that is not a
    // multiple of 8) are not shown; the window, "ornivel-cli emulate" and the board record's rules
    // all take a width this way.
    static int ShownWidth(int widthDots);

    // The board is ShownWidth(widthDots) dots wide; rowCount is held to 1..kMaxRows, and a
    // running string (boardType kRunningString) always has one row. The rows start frozen.
    EmulatorRun8(const CapturedMessage& message, int widthDots, int boardType, int rowCount,
                 Clock clock);
    // The rows keep a reference to the shared state, so a run stays where it was made.
    EmulatorRun8(const EmulatorRun8&) = delete;
    EmulatorRun8& operator=(const EmulatorRun8&) = delete;

    // "Старт" and "Стоп": let the rows run, or freeze them where they stand (always at a wait
    // point). The frame loop goes on while they are frozen, as the window's does.
    void Start() { running_ = true; }
    void Stop() { running_ = false; }
    bool IsRunning() const { return running_; }
    // "Сброс": every row clears its images and restores its line defaults.
    void Reset();
    // Before the first Frame(): the rows start at line `line` of the message (0 the first, as
    // the rows deal them: CR LF ends a line, an effect's code is never a line end) instead of
    // the first, as though the pages before it had been shown. A line past the last starts at
    // the first.
    void StartAtLine(int line);

    // One pass of the frame loop: lets the rows run to their wait points, then, when every row
    // waits, raises LinesGo if every row is Ready, gives the speed and pause ticks and puts new
    // frames on screen. True when a frame was drawn; nothing changes on screen otherwise.
    bool Frame();

    int RowCount() const { return int(rows_.size()); }
    int Width() const { return width_; } // in dots, a multiple of 8
    const EmulatorRow8& Row(int index) const { return *rows_[std::size_t(index)]; }
    // The rows' displayed images stacked top to bottom.
    LedPicture Picture() const;
    // The captured message as the rows see it now (unknown codes turn into spaces).
    const QByteArray& Message() const { return shared_.message; }

private:
    struct RowTicks {
        int speed = 0;      // drawn frames since the row's last speed tick
        int pause = 0;      // drawn frames since the last pause unit
        bool shown = false; // the row's new frame went on screen in this frame
    };

    int width_;
    SharedRowState shared_;
    std::vector<std::unique_ptr<EmulatorRow8>> rows_;
    std::vector<RowTicks> ticks_;
    bool running_ = false;
    bool FrameReady = false;
};

} // namespace ornivel
