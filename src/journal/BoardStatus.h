#pragma once
// What the journal knows of one board: the state its last request left it in and the last
// message sent to it. Filled by the journal's queries; shown by the board table and
// `ornivel-cli boards status`, published by a site gateway. A plain value: any thread.

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <utility>

#include "journal/StableNames.h"
#include "link/OutcomeClass.h"

namespace ornivel {

enum class BoardLinkState {
    Never,   // no request has been recorded for the board
    Online,  // the last request that tells (not cancelled) reached the board
    Offline, // the last request that tells failed to reach it
};

// The states' names, as `ornivel-cli boards status` prints and takes them.
inline constexpr std::array<std::pair<BoardLinkState, const char*>, 3> kBoardLinkStateNames{{
    {BoardLinkState::Online, "online"},
    {BoardLinkState::Offline, "offline"},
    {BoardLinkState::Never, "never"},
}};

inline QString BoardLinkStateName(BoardLinkState state) {
    return StableNameOf(kBoardLinkStateNames, state);
}

inline std::optional<BoardLinkState> BoardLinkStateFromName(QStringView name) {
    return StableValueOf<BoardLinkState>(kBoardLinkStateNames, name);
}

struct BoardStatus {
    int board = 0;
    BoardLinkState state = BoardLinkState::Never;
    QDateTime lastContact;                   // UTC: the last request that reached the board
    std::optional<OutcomeClass> lastOutcome; // of the last request recorded, whatever it was
    QString lastDetail;                      // that request's detail text
    QDateTime lastRequestTime;               // UTC: when that request was made
    QString lastMessageFirstLine;            // of the last message sent; empty: none sent yet
    QDateTime lastMessageTime;               // UTC: when that message was sent
    QString lastMessageSha256;               // of that message (MessageSha256); empty: none
};

} // namespace ornivel
