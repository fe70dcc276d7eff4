#pragma once
// How a request to one board ended, as a class the operator, the command line's output, the
// journal and a site gateway all share. Each class has one stable name: it is printed, stored in
// the journal and published, so the names never change once released.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace ornivel {

enum class OutcomeClass {
    Done,           // every byte left and the board took it (a read-back came back whole)
    Refused,        // the board's host refused the connection (a site gateway's result also says
                    // so of a command it refused before asking any board; that is never kept)
    ConnectTimeout, // the connection was not made within the connect limit
    Unreachable,    // the name did not resolve, no route, or the serial port would not open
    WriteFailed,    // the bytes did not all leave: the link stalled or was reset
    NoReply,        // a read-back got no valid reply
    ReplyBrokeOff,  // the reply stopped early or ran out of time
    ReplyTooLong,   // the reply passed the longest message a board holds
    Cancelled,      // the pass was stopped before or while the board was served
};

inline constexpr std::array<std::pair<OutcomeClass, const char*>, 9> kOutcomeClassNames{{
    {OutcomeClass::Done, "done"},
    {OutcomeClass::Refused, "refused"},
    {OutcomeClass::ConnectTimeout, "connect-timeout"},
    {OutcomeClass::Unreachable, "unreachable"},
    {OutcomeClass::WriteFailed, "write-failed"},
    {OutcomeClass::NoReply, "no-reply"},
    {OutcomeClass::ReplyBrokeOff, "reply-broke-off"},
    {OutcomeClass::ReplyTooLong, "reply-too-long"},
    {OutcomeClass::Cancelled, "cancelled"},
}};

// "done", "connect-timeout", …
inline QString OutcomeClassName(OutcomeClass outcome) {
    for (const auto& [value, name] : kOutcomeClassNames)
        if (value == outcome)
            return QString::fromLatin1(name);
    return {};
}

inline std::optional<OutcomeClass> OutcomeClassFromName(QStringView name) {
    for (const auto& [value, text] : kOutcomeClassNames)
        if (name == QLatin1StringView(text))
            return value;
    return std::nullopt;
}

// Whether a request that ended so reached the board (a connection was made or the port opened):
// what makes a board "online" rather than "offline". A cancelled request tells nothing either
// way: nullopt.
inline std::optional<bool> ReachedBoard(OutcomeClass outcome) {
    switch (outcome) {
    case OutcomeClass::Refused:
    case OutcomeClass::ConnectTimeout:
    case OutcomeClass::Unreachable:
        return false;
    case OutcomeClass::Cancelled:
        return std::nullopt;
    default:
        return true;
    }
}

} // namespace ornivel
