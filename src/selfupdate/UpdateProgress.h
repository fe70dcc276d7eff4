#pragma once
// The download state a check's thread writes and the UI thread reads: every field is atomic, so
// any thread may touch it. Shared (std::shared_ptr) so a check that outlives its window still
// writes into live memory.

#include <QString>

#include <atomic>
#include <cstdint>

namespace ornivel {

struct UpdateProgress {
    std::atomic<std::int64_t> total{0};    // bytes; 0 or negative when the server sent no size
    std::atomic<std::int64_t> received{0}; // bytes so far
    std::atomic<bool> UpdateDownloading{false};
    std::atomic<bool> UpdateReady{false};
    // Checked downloads put in place so far in this run: the operator is asked once about each.
    std::atomic<int> downloadsReady{0};
};

// What the progress window shows for a total and a received byte count: a bar range that fits
// an int (both scaled down alike when the total does not), and the label "Выполнено N %" with
// N truncated toward zero, 0 when the total is unknown.
struct ProgressView {
    int maximum = 0;
    int position = 0;
    int percent = 0;
    QString label;
};

ProgressView MakeProgressView(std::int64_t total, std::int64_t received);

} // namespace ornivel
