/*
 * Turns commands, results, board states and the board list into compact JSON, and reads the first
 * three back into plain structs. A command that cannot be used yields a refusal with a reason,
 * because its sender is to be answered; an unusable result or state yields nullopt. The keys are
 * spelled out in each writer and again in its reader, so a renamed key has to change in both.
 */
#include "gateway/GatewayPayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

#include "messages/TaggedText.h"

namespace ornivel {
namespace {

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

CommandRefusal Refuse(const QJsonValue& id, const QString& reason) {
    return {id, reason};
}

// JSON has one number type, so 2 and 2.0 both pass while 2.5 and the string "2" do not. The bound
// of 1e15 lies below 2^53, where a double still holds each integer exactly, so the later
// conversion to qint64 loses nothing.
bool IsWholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15;
}

// Gives back the id in the form it is echoed in, or null for one that cannot be used: missing,
// empty, over the length limit, or of another type.
QJsonValue UsableId(const QJsonValue& id) {
    if (id.isString() && !id.toString().isEmpty() && id.toString().size() <= kMaxCommandIdChars)
        return id;
    // Rebuilt as an integer, so an id sent as 7.0 is answered as 7.
    if (IsWholeNumber(id))
        return QJsonValue(qint64(id.toDouble()));
    return QJsonValue::Null;
}

} // namespace

std::variant<CommandPayload, CommandRefusal> ReadCommandPayload(const QString& verb,
                                                                const QByteArray& payload) {
    // Checked before parsing, so an oversized payload costs no parse; its id is then unknown and
    // the refusal carries null.
    if (payload.size() > kMaxCommandBytes)
        return Refuse(QJsonValue::Null,
                      QStringLiteral("the command is longer than %1 bytes").arg(kMaxCommandBytes));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Refuse(QJsonValue::Null, QStringLiteral("the command is not a JSON object"));
    const QJsonObject o = doc.object();
    // A missing key reads as undefined, which isNull would not catch; UsableId turns it into null,
    // so the one test below covers both.
    const QJsonValue id = UsableId(o.value(QStringLiteral("id")));
    if (id.isNull())
        return Refuse(QJsonValue::Null,
                      QStringLiteral("the command has no id (a string of 1 to %1 characters or a "
                                     "whole number)")
                          .arg(kMaxCommandIdChars));
    // Looked up only after the id, so that this refusal and the ones below can name the command
    // they answer.
    const std::optional<BoardVerb> known = BoardVerbFromName(verb);
    if (!known)
        return Refuse(id, QStringLiteral("unknown command (send, read, time, brightness, check)"));
    CommandPayload c;
    c.id = id;
    c.verb = *known;
    if (c.verb == BoardVerb::Send) {
        const QJsonValue text = o.value(QStringLiteral("text"));
        if (!text.isString())
            return Refuse(id, QStringLiteral("send needs \"text\", the message as tagged text"));
        try {
            // Parsed here so that bad markup is refused with the parser's reason before anything
            // is queued for a board.
            c.message = ParseTaggedText(text.toString());
        } catch (const TaggedTextError& e) {
            return Refuse(id, QStringLiteral("the text: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (c.verb == BoardVerb::Brightness) {
        const QJsonValue value = o.value(QStringLiteral("value"));
        if (!IsWholeNumber(value) || value.toDouble() < kMinBrightness ||
            value.toDouble() > kMaxBrightness)
            return Refuse(id, QStringLiteral("the brightness \"value\" is %1 to %2")
                                  .arg(kMinBrightness)
                                  .arg(kMaxBrightness));
        c.brightness = int(value.toDouble());
    }
    // Fields the verb does not take are ignored: a "value" sent with a read leaves brightness at
    // its default.
    return c;
}

// Writes only the field the verb takes: a brightness of 5 with id "a1" becomes
// {"id":"a1","value":5}, whatever taggedText holds. Nothing is checked here; ReadCommandPayload
// does that on the other side.
QByteArray CommandPayloadBytes(const QJsonValue& id, BoardVerb verb, const QString& taggedText,
                               int brightness) {
    QJsonObject o{{QStringLiteral("id"), id}};
    if (verb == BoardVerb::Send)
        o.insert(QStringLiteral("text"), taggedText);
    if (verb == BoardVerb::Brightness)
        o.insert(QStringLiteral("value"), brightness);
    return Compact(o);
}

QByteArray ResultPayloadBytes(const QJsonValue& id, const SiteBoardResult& r) {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("board"), r.board},
                  {QStringLiteral("outcome"), OutcomeClassName(r.outcome)},
                  {QStringLiteral("detail"), r.detail},
                  {QStringLiteral("ms"), qint64(r.elapsed.count())}};
    // The key is left out when nothing was read back, which keeps that case apart from a message
    // that is empty.
    if (r.readBack)
        o.insert(QStringLiteral("message"), ToTaggedText(*r.readBack));
    return Compact(o);
}

// Only the board and the outcome are required. Other fields fall back to defaults: without
// "detail" the text is empty, and without "ms" the time is 0.
std::optional<ResultPayload> ReadResultPayload(const QByteArray& payload) {
    // Broken JSON gives a null document, so the isObject test covers it too.
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const std::optional<OutcomeClass> outcome =
        OutcomeClassFromName(o.value(QStringLiteral("outcome")).toString());
    if (!IsWholeNumber(o.value(QStringLiteral("board"))) || !outcome)
        return std::nullopt;
    ResultPayload r;
    r.id = o.value(QStringLiteral("id"));
    r.board = o.value(QStringLiteral("board")).toInt();
    r.outcome = *outcome;
    r.detail = o.value(QStringLiteral("detail")).toString();
    r.ms = qint64(o.value(QStringLiteral("ms")).toDouble());
    if (o.value(QStringLiteral("message")).isString())
        r.message = o.value(QStringLiteral("message")).toString();
    return r;
}

// The conversion to UTC has to come before formatting, because the Z is a literal in the pattern:
// 12:00 at two hours ahead of UTC is written as 10:00 with Z.
QJsonValue UtcTimeValue(const QDateTime& time) {
    if (!time.isValid())
        return QJsonValue::Null;
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray StatePayloadBytes(const SiteBoard& board, const BoardStatus& status) {
    const QString& sha = status.lastMessageSha256;
    // Any state other than online or offline goes out as this word. ReadStatePayload passes the
    // word to BoardLinkStateFromName, so the two spellings must agree.
    QString state = QStringLiteral("never");
    if (status.state == BoardLinkState::Online)
        state = QStringLiteral("online");
    else if (status.state == BoardLinkState::Offline)
        state = QStringLiteral("offline");
    // What is not known yet is written as null: no contact, no outcome, no message hash.
    const QJsonObject o{
        {QStringLiteral("name"), board.target.name},
        {QStringLiteral("link"), board.link},
        {QStringLiteral("state"), state},
        {QStringLiteral("last_contact"), UtcTimeValue(status.lastContact)},
        {QStringLiteral("last_outcome"), status.lastOutcome
                                             ? QJsonValue(OutcomeClassName(*status.lastOutcome))
                                             : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("message"), status.lastMessageFirstLine},
        {QStringLiteral("message_sha256"),
         sha.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(sha)},
    };
    return Compact(o);
}

std::optional<StatePayload> ReadStatePayload(const QByteArray& payload) {
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const std::optional<BoardLinkState> state =
        BoardLinkStateFromName(o.value(QStringLiteral("state")).toString());
    if (!state)
        return std::nullopt;
    StatePayload p;
    p.name = o.value(QStringLiteral("name")).toString();
    p.link = o.value(QStringLiteral("link")).toString();
    p.status.state = *state;
    // The inverse of UtcTimeValue: a null reads as an empty string, which parses to an invalid
    // time again.
    p.status.lastContact = QDateTime::fromString(o.value(QStringLiteral("last_contact")).toString(),
                                                 Qt::ISODateWithMs);
    p.status.lastOutcome = OutcomeClassFromName(o.value(QStringLiteral("last_outcome")).toString());
    p.status.lastMessageFirstLine = o.value(QStringLiteral("message")).toString();
    p.status.lastMessageSha256 = o.value(QStringLiteral("message_sha256")).toString();
    return p;
}

// A site without boards gives an empty array, so the payload is still valid JSON.
QByteArray BoardsPayloadBytes(const std::vector<SiteBoard>& boards) {
    QJsonArray list;
    for (const SiteBoard& b : boards)
        list.append(QJsonObject{{QStringLiteral("number"), b.target.number},
                                {QStringLiteral("name"), b.target.name},
                                {QStringLiteral("rows"), b.rows},
                                {QStringLiteral("width"), b.width},
                                {QStringLiteral("type"), b.target.type}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace ornivel
