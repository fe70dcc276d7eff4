// A program that writes journal entries through a JournalWriter, for the tests that need more
// than one writing process, a writer killed halfway, or a writer whose disk is full.
//
//   journal_test_writer PATH --program NAME --count N [--chunk K] [--file-limit BYTES]
//
// Entry i (from 0) goes to board i % 50 with its number as the detail. With --chunk, after every
// K entries it waits until they are written and prints "written TOTAL"; a count of 0 goes on
// until it is killed. --file-limit caps the size of every file it writes, as a full disk does.
// At the end it waits for the rest, closes, and prints "taken T written W failed F refused R";
// each warning goes to standard error as "warning: TEXT".

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include "journal/JournalWriter.h"

using namespace ornivel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    const auto value = [&](const char* name, const QString& fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const QString program = value("--program", QStringLiteral("ornivel-cli"));
    const qint64 count = value("--count", QStringLiteral("1000")).toLongLong();
    const qint64 chunk = value("--chunk", QStringLiteral("0")).toLongLong();
    const qint64 fileLimit = value("--file-limit", QStringLiteral("0")).toLongLong();
    if (fileLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails, as on a full disk
    }

    JournalWriter::Options options;
    options.path = args[1];
    options.warn = [](const JournalWarning& w) {
        std::fprintf(stderr, "warning: %s\n", qPrintable(w.Text()));
    };
    JournalWriter writer(options);
    for (qint64 i = 0; count == 0 || i < count; ++i) {
        JournalEntry e;
        e.time = QDateTime::currentDateTimeUtc();
        e.program = program;
        e.board = static_cast<int>(i % 50);
        e.boardName = QStringLiteral("Board %1").arg(e.board);
        e.link = QStringLiteral("tcp:127.0.0.1:5000");
        e.message = QStringLiteral("Message <V1>%1").arg(i);
        e.detail = QString::number(i);
        e.passId = program;
        writer.Record(e);
        if (chunk > 0 && (i + 1) % chunk == 0) {
            writer.Flush(std::chrono::seconds(30));
            std::printf("written %lld\n", static_cast<long long>(writer.Counted().written));
            std::fflush(stdout);
        }
    }
    writer.Flush(std::chrono::seconds(60));
    writer.Close();
    const JournalWriter::Counts c = writer.Counted();
    std::printf("taken %lld written %lld failed %lld refused %lld\n",
                static_cast<long long>(c.taken), static_cast<long long>(c.written),
                static_cast<long long>(c.failed), static_cast<long long>(c.refused));
    return 0;
}
