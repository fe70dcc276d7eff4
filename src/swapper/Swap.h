#pragma once
// The swap of the `update` program: wait until the main program has ended, put the downloaded
// executable in place of the old one and start it. The running program holds a shared flock on
// "<target>.lock" for its whole run; the target counts as free once that lock can be taken
// exclusively (or the file does not exist) and the target can be moved aside.

#include <QString>

namespace swapper {

inline constexpr int kAttemptIntervalMs = 1000;
inline constexpr int kMaxRetries = 10; // 11 tries in all

enum class SwapResult {
    Nothing,  // no target, no download file, or a swap that failed midway and was undone
    Replaced, // the new executable is in place and was started
    GaveUp,   // the target stayed in use; nothing was changed
};

// target: the full path of the main program's executable. The download file is the target's
// path with its extension replaced by ".upd".
SwapResult Swap(const QString& target);

} // namespace swapper
