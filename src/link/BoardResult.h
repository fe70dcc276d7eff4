#pragma once
// How one board of a pass ended: everything the window, the command line and the journal tell
// of it. Plain data, copied freely between threads.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/BoardTarget.h"
#include "link/MessageSink.h"
#include "link/OutcomeClass.h"
#include "link/PendingRequests.h"
#include "link/ServeBoard.h"
#include "messages/Message.h"

namespace ornivel {

struct BoardResult {
    QUuid passId;                        // the same for every board of one pass
    std::size_t index = 0;               // the board's place in the pass, from 0
    int boardNumber = kAddressOnlyBoard; // the target's; 0 is a board of the profile
    QString boardName;                   // may be empty
    QString link;                        // "127.0.0.5:47009", or the serial port's name
    bool serial = false;
    std::optional<Request> request; // none: a reachability check
    OutcomeClass outcome = OutcomeClass::Cancelled;
    BoardOutcome boardOutcome = BoardOutcome::Serving; // the window's finer account
    QString detail;    // why it failed, or what a check could tell; empty for a plain success
    QDateTime started; // UTC; invalid for a board never started
    std::int64_t elapsedMs = 0;
    std::int64_t bytesSent = 0;
    std::int64_t bytesReceived = 0;
    // What was sent (a message), or what came back (a read-back, whole or the part received).
    Message message;
    RecordedEdits readBack; // the read-back as the edits an editor replays
};

// "send", "read", "time", "brightness", "bluetooth" or "check": a request's kind as printed and
// stored.
QString RequestKindName(std::optional<Request> request);

} // namespace ornivel
