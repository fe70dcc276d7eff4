/*
 * Turns --board, --all or --boards-from into the boards a command works on. Numbers are collected
 * and checked as text first, from the option's value or from the list file, and only then is the
 * profile's board list loaded. The selection is applied to that list, and the result is compared
 * with the request, so a number without a board ends in an error instead of a silently shorter
 * result.
 */
#include "cli/BoardTargets.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <set>

#include "cli/CliCommand.h"
#include "registry/BoardList.h"
#include "registry/LinkTargets.h"

namespace ornivel {
namespace {

QByteArray ReadListFile(const QString& fileName) {
    QFile file(fileName);
    const bool opened =
        fileName == u"-" ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened)
        throw UsageError(
            QStringLiteral("--boards-from: cannot read %1: %2").arg(fileName, file.errorString()));
    // A list of board numbers is small; a file far larger is not one.
    constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
    // Asking for one byte more than the limit tells a file of exactly 16 MiB, which is accepted,
    // from a larger one, without reading the rest of it.
    QByteArray text = file.read(kMaxListBytes + 1);
    if (text.size() > kMaxListBytes)
        throw UsageError(QStringLiteral("--boards-from: %1 is larger than %2 bytes")
                             .arg(fileName)
                             .arg(kMaxListBytes));
    return text;
}

// "N" or "N,M,…" of --board.
std::vector<int> BoardOptionNumbers(const QString& value) {
    std::vector<int> numbers;
    // The split keeps empty parts, so "1,,2" and an empty value reach WholeNumber as empty text
    // and are refused.
    for (const QString& part : value.split(u','))
        numbers.push_back(WholeNumber(QStringLiteral("--board"), part.trimmed()));
    return numbers;
}

} // namespace

std::vector<int> BoardNumbersOf(const QString& fileName, const QByteArray& text) {
    std::vector<int> numbers;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // The comment is cut before trimming, so "12 # hall" becomes "12" and a line with only a
        // comment counts as blank.
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QString number = QString::fromUtf8(line);
        try {
            numbers.push_back(WholeNumber(QStringLiteral("board number"), number));
        } catch (const UsageError&) {
            // The message quotes the line as it stood, comment included, but at most 80 characters
            // of it. Lines count from 1.
            throw UsageError(QStringLiteral("--boards-from: %1 line %2 is not a board number: "
                                            "'%3'")
                                 .arg(fileName)
                                 .arg(i + 1)
                                 .arg(QString::fromUtf8(lines[i].trimmed()).left(80)));
        }
    }
    return numbers;
}

std::vector<BoardTarget> BoardTargetsOf(const CommandLine& p, const BoardTargetOptions& o,
                                        const QString& settingsFile) {
    if (int(p.isSet(o.board)) + int(p.isSet(o.all)) + int(p.isSet(o.boardsFrom)) > 1)
        throw UsageError(QStringLiteral("give --board, --all or --boards-from, not both"));
    std::vector<int> numbers;
    if (p.isSet(o.board))
        numbers = BoardOptionNumbers(p.value(o.board));
    else if (p.isSet(o.boardsFrom))
        numbers = BoardNumbersOf(p.value(o.boardsFrom), ReadListFile(p.value(o.boardsFrom)));
    BoardList list{ProfileFile(settingsFile)};
    list.LoadBoards();
    if (p.isSet(o.all)) {
        std::vector<BoardTarget> out = BoardTargetsOf(list, BoardSelection::All());
        if (out.empty())
            throw Failure(QStringLiteral("there are no boards in %1").arg(settingsFile));
        return out;
    }
    std::vector<BoardTarget> out = BoardTargetsOf(list, BoardSelection::Set(numbers));
    std::set<int> found;
    for (const BoardTarget& b : out)
        found.insert(b.number);
    QStringList missing;
    for (const int n : numbers)
        if (found.insert(n).second)
            missing << QString::number(n);
    if (!missing.isEmpty())
        throw UsageError(QStringLiteral("there is no board %1 in %2")
                             .arg(missing.join(QStringLiteral(", ")), settingsFile));
    // Missing numbers were reported above, and --board yields at least one number or throws, so a
    // list file of blanks and comments ends here.
    if (out.empty())
        throw UsageError(
            QStringLiteral("--boards-from: %1 names no board").arg(p.value(o.boardsFrom)));
    return out;
}

} // namespace ornivel
