#pragma once
// The JSON payloads of the gateway's topics, written and read in one place. Nothing read from a
// payload becomes a path, a command or a format string: values are checked and copied into
// plain fields. Pure functions: any thread.

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "gateway/BoardCommandRunner.h"
#include "gateway/SiteBoard.h"
#include "journal/BoardStatus.h"

namespace ornivel {

inline constexpr qsizetype kMaxCommandBytes = 64 * 1024;
inline constexpr qsizetype kMaxCommandIdChars = 200;

// A command's payload as read: its id, and what the verb takes.
struct CommandPayload {
    QJsonValue id; // a string or a whole number, as the sender gave it
    BoardVerb verb = BoardVerb::Check;
    Message message;                     // send
    int brightness = kDefaultBrightness; // brightness
};

// A command that will not be carried out, and why; the id is null when the payload had none.
struct CommandRefusal {
    QJsonValue id;
    QString reason;
};

// Reads the payload of a `cmd/<verb>` topic. Refused: a payload over kMaxCommandBytes, not a
// JSON object, without a usable id, an unknown verb, a send without valid tagged text, a
// brightness that is not a whole number within the board's range.
std::variant<CommandPayload, CommandRefusal> ReadCommandPayload(const QString& verb,
                                                                const QByteArray& payload);

// The command's payload as the remote commands write it.
QByteArray CommandPayloadBytes(const QJsonValue& id, BoardVerb verb, const QString& taggedText,
                               int brightness);

// {"id":…,"board":N,"outcome":"done","detail":"","ms":12} (and "message" as tagged text when
// a read brought one back).
QByteArray ResultPayloadBytes(const QJsonValue& id, const SiteBoardResult& result);

// A result as the remote commands read it; one whose outcome is not a class this program knows
// is not read.
struct ResultPayload {
    QJsonValue id;
    int board = 0;
    OutcomeClass outcome = OutcomeClass::Cancelled;
    QString detail;
    qint64 ms = 0;
    std::optional<QString> message; // tagged text
};
std::optional<ResultPayload> ReadResultPayload(const QByteArray& payload);

// A board's retained state: {"name","link","state","last_contact","last_outcome","message",
// "message_sha256"}; no Bluetooth name or password.
QByteArray StatePayloadBytes(const SiteBoard& board, const BoardStatus& status);

// The site's boards: [{"number","name","rows","width","type"}, …].
QByteArray BoardsPayloadBytes(const std::vector<SiteBoard>& boards);

// A board's retained state as a desk reads it; nullopt for a payload that is not one.
struct StatePayload {
    QString name;
    QString link;
    BoardStatus status; // without the board's number and the last request's time and detail
};
std::optional<StatePayload> ReadStatePayload(const QByteArray& payload);

// "2026-12-15T10:00:00.123Z"; null for an invalid time.
QJsonValue UtcTimeValue(const QDateTime& time);

} // namespace ornivel
