#pragma once
// The swap of the `update` program: wait until the main program has ended, check the download
// file against the release manifest kept beside it, put it in place of the old executable and
// start it with the arguments the old one had. The running program holds a shared flock on
// "<target>.lock" for its whole run; the target counts as free once that lock can be taken
// exclusively (or the file does not exist).
//
// A kill at any point leaves a runnable program at the target's path: the new file gets its
// mode before it moves, the old one is kept as "<target>.old" by a hard link (or a copy), and
// the new one is renamed over the target in one step. The next run finishes or undoes what a
// killed run left.

#include <QString>
#include <QStringList>

#include <functional>

namespace ornivel {

inline constexpr int kAttemptIntervalMs = 1000;
inline constexpr int kMaxRetries = 10; // 11 tries in all

enum class SwapResult {
    Nothing,  // no target or no download file: nothing to do
    Replaced, // the new executable is in place and was started
    GaveUp,   // the target stayed in use; nothing was changed
    Refused,  // the download file does not match its manifest; nothing was changed
    Failed,   // a file operation failed; the old program is still in place
};

// The points a swap passes, in order; the hook is called after each.
enum class SwapStep {
    Verified,   // the program has ended and the download matches its manifest
    ModeSet,    // the download file has the target's mode
    OldKept,    // "<target>.old" holds the old program
    Replaced,   // the download file is the target
    OldRemoved, // "<target>.old" and the kept manifest are gone
};

using StepHook = std::function<void(SwapStep)>;

// target: the full path of the main program's executable; arguments: what the new program is
// started with. A message for the operator, when there is one, goes to errors.
SwapResult Swap(const QString& target, const QStringList& arguments, QString& errors,
                const StepHook& afterStep = {});

} // namespace ornivel
