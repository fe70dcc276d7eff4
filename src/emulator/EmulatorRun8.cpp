/*
 * Drives the rows of one board in step, one drawn frame at a time. Each pass lets running rows
 * advance, goes on only if all of them stand waiting, and then hands out line releases, speed
 * ticks, image swaps and pause units through each row's flags. The rows share one message and
 * clock, and ticks_ holds the loop's own counters under the same index as the row.
 */
#include "emulator/EmulatorRun8.h"

#include <algorithm>

#include "messages/BoardText.h"

namespace ornivel {

int EmulatorRun8::ShownWidth(int widthDots) {
    // 100 dots give 12 whole bytes and so 96 dots; 10 dots give one byte, which is raised to 2, so
    // 16 dots.
    return 8 * std::clamp(widthDots / 8, kMinWidthBytes, kMaxWidthBytes);
}

EmulatorRun8::EmulatorRun8(const CapturedMessage& message, int widthDots, int boardType,
                           int rowCount, Clock clock)
    : width_(ShownWidth(widthDots)) {
    shared_.message = message.bytes;
    shared_.clock = std::move(clock);
    const int rows = boardType == kRunningString ? 1 : std::clamp(rowCount, 1, kMaxRows);
    for (int r = 0; r < rows; ++r)
        rows_.push_back(std::make_unique<EmulatorRow8>(rows, width_, boardType, r, shared_));
    ticks_.resize(std::size_t(rows));
}

void EmulatorRun8::Reset() {
    for (auto& row : rows_)
        row->Reset();
}

void EmulatorRun8::StartAtLine(int line) {
    const QByteArray& msg = shared_.message;
    int pos = 0;
    int at = 0;
    while (at < line && pos < msg.size()) {
        const auto b = std::uint8_t(msg[pos]);
        // Escape and code are skipped as a pair, so a code byte equal to CR is not counted as a
        // line end.
        if (b == kWireEffectEscape) {
            pos += 2;
        } else if (b == '\r') {
            pos += 2;
            ++at;
        } else {
            ++pos;
        }
    }
    if (at < line || pos >= msg.size())
        return;
    for (auto& row : rows_)
        row->StartAt(pos, line);
}

bool EmulatorRun8::Frame() {
    if (running_) {
        for (auto& row : rows_)
            row->Advance();
    }
    const auto all = [this](auto test) { return std::all_of(rows_.begin(), rows_.end(), test); };
    if (!FrameReady)
        FrameReady = all([](const auto& row) { return row->flags.Waiting; });
    if (!FrameReady)
        return false;
    FrameReady = false;
    // The counter lets a row tell a new raise from one it has already taken, even when LinesGo
    // stays true over several drawn frames.
    shared_.LinesGo = all([](const auto& row) { return row->flags.Ready; });
    if (shared_.LinesGo)
        ++shared_.linesGoRaise;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        RowHandshake& flags = rows_[r]->flags;
        RowTicks& t = ticks_[r];
        t.shown = false;
        // With Speed() 2 the counter reaches 3 on the third drawn frame, which gives the tick. A
        // pending picture goes on screen only on such a tick.
        if (++t.speed > rows_[r]->Speed()) {
            t.speed = 0;
            flags.StepAllowed = true;
            if (flags.Pending) {
                flags.ShowFrameTwo = !flags.ShowFrameTwo;
                t.shown = true;
            }
        }
        if (++t.pause == kFramesPerPauseUnit) {
            t.pause = 0;
            if (flags.PauseCount != 0)
                --flags.PauseCount;
        }
    }
    // A row whose picture was not swapped in stays Pending, because its hidden image has yet to be
    // shown.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (ticks_[r].shown) {
            rows_[r]->flags.Pending = false;
            rows_[r]->flags.Waiting = false;
        }
    }
    return true;
}

LedPicture EmulatorRun8::Picture() const {
    LedPicture p;
    p.columns = width_;
    p.rows = RowImage::kRows * RowCount();
    p.lit.resize(std::size_t(p.columns * p.rows));
    auto out = p.lit.begin();
    for (const auto& row : rows_) {
        const RowImage& image = row->DisplayedImage();
        for (int r = 0; r < RowImage::kRows; ++r) {
            for (int c = 0; c < p.columns; ++c)
                *out++ = image.Dot(r, c) ? 1 : 0;
        }
    }
    return p;
}

} // namespace ornivel
