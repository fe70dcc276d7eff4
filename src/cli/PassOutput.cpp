/*
 * Turns the results of a pass over boards into text: a line or a JSON object for one board, and a
 * summary and a list of failures for the whole pass. Nothing is written or kept here, so the
 * functions can be called in any order. An outcome other than Done counts as a failure throughout.
 */
#include "cli/PassOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

#include "messages/TaggedText.h"

namespace ornivel {
namespace {

// A name of blanks alone counts as no name. The number is filled in before the name, so a percent
// sign in the name is not taken for a place marker.
QString BoardName(const BoardResult& r, bool fromProfile) {
    if (!fromProfile)
        return r.link;
    const QString name = r.boardName.trimmed();
    return name.isEmpty() ? QStringLiteral("board %1").arg(r.boardNumber)
                          : QStringLiteral("board %1 «%2»").arg(r.boardNumber).arg(name);
}

// A JSON string with its quotes, escaped as Qt's JSON writer escapes it.
QByteArray JsonString(const QString& text) {
    // The writer takes only arrays and objects, so the text is wrapped in an array and the
    // brackets are cut off again: ["a\"b"] becomes "a\"b".
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

} // namespace

QString ResultLine(const BoardResult& r, bool fromProfile) {
    QString line = BoardName(r, fromProfile) + QStringLiteral(": ") + OutcomeClassName(r.outcome);
    if (r.outcome == OutcomeClass::Done)
        line += QStringLiteral(" in %1 ms").arg(r.elapsedMs);
    if (!r.detail.isEmpty())
        line += QStringLiteral(": ") + r.detail;
    return line;
}

QByteArray ResultJson(const BoardResult& r, bool fromProfile, bool withMessage) {
    QByteArray out = "{\"board\":";
    out += fromProfile ? QByteArray::number(r.boardNumber) : QByteArray("null");
    out += ",\"name\":" + JsonString(r.boardName);
    out += ",\"link\":" + JsonString(r.link);
    out += ",\"outcome\":" + JsonString(OutcomeClassName(r.outcome));
    out += ",\"detail\":" + JsonString(r.detail);
    out += ",\"ms\":" + QByteArray::number(r.elapsedMs);
    out += ",\"started\":";
    out += r.started.isValid()
               ? JsonString(r.started.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")))
               : QByteArray("null");
    if (withMessage)
        out += ",\"message\":" + JsonString(ToTaggedText(r.message));
    return out + '}';
}

QString SummaryLine(const QString& done, const std::vector<BoardResult>& results, int noResult) {
    std::map<OutcomeClass, int> failed;
    int doneCount = 0;
    for (const BoardResult& r : results) {
        if (r.outcome == OutcomeClass::Done)
            ++doneCount;
        else
            ++failed[r.outcome];
    }
    // Boards without a result are in no entry of `results`, so they are added here. With 95
    // results, 90 of them done, and noResult 5, the total is 100 and 10 failed.
    const int total = int(results.size()) + noResult;
    QString line = QStringLiteral("%1 %2 of %3").arg(done).arg(doneCount).arg(total);
    if (total == doneCount)
        return line;
    std::vector<std::pair<QString, int>> counts;
    for (const auto& [outcome, count] : failed)
        counts.emplace_back(OutcomeClassName(outcome), count);
    if (noResult > 0)
        counts.emplace_back(QString::fromLatin1(kNoResultName), noResult);
    // The sort is stable, so equal counts keep the order of the OutcomeClass values, with
    // no-result, added last, behind them.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (const auto& [name, count] : counts)
        parts << QStringLiteral("%1 %2").arg(name).arg(count);
    return line + QStringLiteral("; failed %1 (%2)")
                      .arg(total - doneCount)
                      .arg(parts.join(QStringLiteral(", ")));
}

QByteArray FailedList(const QString& command, const std::vector<BoardResult>& results) {
    std::set<int> numbers;
    for (const BoardResult& r : results)
        if (r.outcome != OutcomeClass::Done)
            numbers.insert(r.boardNumber);
    // The two-argument arg() fills both markers at once, so a marker inside the command's text
    // stays as it is. The first result's pass id stands for the whole list; without results it is
    // left empty.
    QByteArray out =
        QStringLiteral("# the boards %1 failed on, pass %2\n")
            .arg(command, results.empty() ? QString()
                                          : results.front().passId.toString(QUuid::WithoutBraces))
            .toUtf8();
    for (const int n : numbers)
        out += QByteArray::number(n) + '\n';
    return out;
}

} // namespace ornivel
