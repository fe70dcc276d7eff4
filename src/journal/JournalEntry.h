#pragma once
// One request to one board as the journal keeps it: when, who, from which program, to which
// board over which link, what was asked, and how it ended. Filled by whoever served the request
// (the window's link thread, ornivel-cli, a site gateway) and handed to a JournalWriter. A plain
// value: any thread.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

#include "link/OutcomeClass.h"

namespace ornivel {

// What was asked of the board. The names are stored in the journal and printed: they never
// change once released.
enum class JournalRequest { Send, Read, Time, Brightness, Bluetooth, Check };

inline constexpr std::array<std::pair<JournalRequest, const char*>, 6> kJournalRequestNames{{
    {JournalRequest::Send, "send"},
    {JournalRequest::Read, "read"},
    {JournalRequest::Time, "time"},
    {JournalRequest::Brightness, "brightness"},
    {JournalRequest::Bluetooth, "bluetooth"},
    {JournalRequest::Check, "check"},
}};

QString JournalRequestName(JournalRequest request);
std::optional<JournalRequest> JournalRequestFromName(QStringView name);

struct JournalEntry {
    QDateTime time;  // when the request to this board began; stored in UTC (invalid: when written)
    QString user;    // the system user; empty: the one this process runs as (SystemUserName)
    QString program; // "ornivel", "ornivel-cli" or "gateway"
    int board = -1;  // the board's number in the profile; -1 for a board reached by address alone
    QString boardName;
    QString link; // how it was reached: "tcp:HOST:PORT", "serial:/dev/ttyUSB0", ...
    JournalRequest request = JournalRequest::Send;
    // The message sent, as tagged text. Kept for a send only: the journal stores nothing here
    // for any other request, so that a Bluetooth request's password never reaches it.
    QString message;
    OutcomeClass outcome = OutcomeClass::Done;
    QString detail; // the outcome in words, as the command line prints it
    qint64 elapsedMs = 0;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    QString passId;    // the same for every board of one pass
    QString commandId; // a site gateway's sender's id of the command; empty otherwise
};

// The name of the user this process runs as, from the system's user database (the effective
// user id), so that an environment variable cannot stand in for it; the id as a number when the
// database has no name for it.
QString SystemUserName();

// The SHA-256 of a message's tagged text (UTF-8), in lower-case hex; empty for an empty message.
QString MessageSha256(const QString& taggedText);

} // namespace ornivel
