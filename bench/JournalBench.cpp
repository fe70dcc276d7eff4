// The journal's costs, printed (a plain program, not a Google Benchmark: the figures are a pass's
// cost as the link thread sees it and the time of whole commands):
//   - recording 10,000 boards' results, per board: in Record() on the recording thread, and in
//     total until every entry is in the file (goal: 0.1 ms per board or less, both);
//   - making a journal of 1,000,000 entries (10,000 boards, 100 each; set-up, no goal);
//   - `ornivel-cli journal --board N` on it, as a whole program (goal: 50 ms or less), and the
//     query inside it; the status of all 10,000 boards.
//   bench_journal [--profile DIR]   (DIR keeps the big journal, for timing commands by hand)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "journal/JournalQueries.h"
#include "journal/JournalSettings.h"
#include "journal/JournalWriter.h"

using namespace ornivel;

namespace {

// Boards are numbered 0 to 9999 throughout. Each figure below is per board, so a round of 100 ms
// counts as 0.01 ms.
constexpr int kBoards = 10'000;
constexpr int kEntriesPerBoard = 100;
// An odd number of rounds gives Median a true middle value.
constexpr int kRounds = 5;

// Builds the whole entry from the board number and time alone, so runs differ only in their times
// and pass ids.
JournalEntry ResultOf(int board, const QDateTime& at) {
    JournalEntry e;
    e.time = at;
    e.program = QStringLiteral("ornivel");
    e.board = board;
    e.boardName = QStringLiteral("Табло %1").arg(board);
    // Splits the board number into address bytes, so each board has its own link: board 9999 gives
    // 0, 39 and 15, hence 10.0.39.15.
    e.link = QStringLiteral("tcp:10.%1.%2.%3:5000")
                 .arg(board / 65536)
                 .arg(board / 256 % 256)
                 .arg(board % 256);
    e.request = JournalRequest::Send;
    e.message = QStringLiteral("<V1>Открыто <d10>с 9 до 18\nСуббота: выходной");
    // Every tenth board fails, 1,000 of the 10,000, so the journal holds both outcomes and both
    // detail texts.
    e.outcome = board % 10 == 0 ? OutcomeClass::ConnectTimeout : OutcomeClass::Done;
    e.detail = e.outcome == OutcomeClass::Done ? QStringLiteral("sent")
                                               : QStringLiteral("no connection within 5 s");
    e.elapsedMs = 40 + board % 200;
    e.bytesSent = 64;
    // Whole seconds: entries whose times fall within the same second share a pass id.
    e.passId = QStringLiteral("pass-%1").arg(at.toSecsSinceEpoch());
    return e;
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty; with
// an even count the upper middle value is returned, the eleventh smallest of 20.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One writer serves all rounds, so later rounds add to a file that already holds the earlier ones,
// 50,000 entries by the end.
void RecordPasses(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("record.sqlite"));
    std::vector<double> onThread, total;
    JournalWriter::Options options;
    options.path = path;
    options.warn = [](const JournalWarning& w) {
        std::fprintf(stderr, "warning: %s\n", qPrintable(w.Text()));
    };
    JournalWriter writer(options);
    for (int round = 0; round < kRounds; ++round) {
        // The results are made before the clock starts: the engine has them already.
        std::vector<JournalEntry> results;
        const QDateTime at = QDateTime::currentDateTimeUtc();
        for (int b = 0; b < kBoards; ++b)
            results.push_back(ResultOf(b, at));
        const auto start = std::chrono::steady_clock::now();
        // The entries are moved from here, which is why the vector is built anew in each round.
        for (JournalEntry& e : results)
            writer.Record(std::move(e));
        // Taken before Flush, so the first figure covers only the Record() calls, while the total
        // runs from the same start and includes them.
        const auto recorded = std::chrono::steady_clock::now();
        if (!writer.Flush(std::chrono::seconds(120)))
            std::fprintf(stderr, "the writer did not finish within 2 minutes\n");
        const auto flushed = std::chrono::steady_clock::now();
        onThread.push_back(Ms(recorded - start) / kBoards);
        total.push_back(Ms(flushed - start) / kBoards);
    }
    writer.Close();
    const JournalWriter::Counts c = writer.Counted();
    std::printf("Recording %d boards' results (%d passes; %lld written, %lld not):\n", kBoards,
                kRounds, static_cast<long long>(c.written),
                static_cast<long long>(c.failed + c.refused));
    std::printf("  on the recording thread  median %.4f ms per board (min %.4f)\n",
                Median(onThread), *std::min_element(onThread.begin(), onThread.end()));
    std::printf("  in total, until written  median %.4f ms per board (min %.4f)\n", Median(total),
                *std::min_element(total.begin(), total.end()));
}

// Starts from no file, because Query expects exactly 100 entries for each board and leftovers
// would add to them.
void MakeBigJournal(const QString& path) {
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block destroys the database before the file size is read and the time is
        // printed.
        JournalDatabase db(path, {});
        // Day 0 is 100 days back and day 99 is yesterday, so no entry lies in the future.
        const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-kEntriesPerBoard);
        for (int day = 0; day < kEntriesPerBoard; ++day) {
            std::vector<JournalEntry> pass;
            pass.reserve(kBoards);
            // Boards are 7 ms apart, so a day's pass spreads over about 70 s and its entries have
            // distinct times.
            for (int b = 0; b < kBoards; ++b)
                pass.push_back(ResultOf(b, first.addDays(day).addMSecs(b * 7)));
            // One insert per day keeps only 10,000 entries in memory instead of the full million.
            db.Insert(pass);
        }
    }
    std::printf("Making a journal of %d entries (set-up): %.1f s, %.0f MB\n",
                kBoards * kEntriesPerBoard, timer.elapsed() / 1000.0,
                QFile(path).size() / 1048576.0);
}

// The path must be the journal inside the profile folder: the direct query opens the path, while
// the command is given only the folder.
void Query(const QString& profile, const QString& path) {
    std::vector<double> inside, command;
    for (int i = 0; i < 20; ++i) {
        // The step shares no factor with 10,000, so the 20 boards are all different and scattered:
        // 217, 5190, 163 and so on.
        const int board = (i * 4973 + 217) % kBoards;
        // The clock starts before the database is opened, so each sample includes the cost of a
        // new connection.
        const auto start = std::chrono::steady_clock::now();
        JournalDatabase db(path, JournalDatabase::ForReading());
        JournalFilter filter;
        filter.board = board;
        const std::size_t rows = ReadJournal(db, filter).size();
        inside.push_back(Ms(std::chrono::steady_clock::now() - start));
        if (rows != kEntriesPerBoard)
            std::fprintf(stderr, "board %d: %zu entries, not %d\n", board, rows, kEntriesPerBoard);

        QProcess cli;
        QElapsedTimer timer;
        timer.start();
        cli.start(QStringLiteral(ORNIVEL_CLI_PATH),
                  {"--profile", profile, "journal", "--board", QString::number(board)});
        cli.waitForFinished(60'000);
        command.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // The command is expected to print one line per entry, so 100 line breaks show that it
        // found them all.
        if (cli.exitCode() != 0 || cli.readAllStandardOutput().count('\n') != kEntriesPerBoard)
            std::fprintf(stderr, "ornivel-cli journal --board %d failed: %s\n", board,
                         cli.readAllStandardError().constData());
    }
    std::printf("journal --board N on %d entries (%d boards asked):\n", kBoards * kEntriesPerBoard,
                static_cast<int>(inside.size()));
    std::printf("  the whole ornivel-cli command  median %.1f ms (min %.1f)\n", Median(command),
                *std::min_element(command.begin(), command.end()));
    std::printf("  opening and the query inside   median %.2f ms (min %.2f)\n", Median(inside),
                *std::min_element(inside.begin(), inside.end()));

    std::vector<int> boards(kBoards);
    for (int b = 0; b < kBoards; ++b)
        boards[static_cast<std::size_t>(b)] = b;
    // Opened once outside the clock, so the status figures leave out the opening, unlike the query
    // figures above.
    JournalDatabase db(path, JournalDatabase::ForReading());
    std::vector<double> status;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ReadBoardStatuses(db, boards);
        status.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::printf("The status of %d boards: median %.1f ms\n", kBoards, Median(status));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // A missing option gives -1, and an option without a value fails the second test below; both
    // fall back to the temporary folder, which is deleted on exit together with the journal.
    const qsizetype at = args.indexOf(QStringLiteral("--profile"));
    QTemporaryDir temporary;
    const QString profile = at > 0 && at + 1 < args.size() ? args[at + 1] : temporary.path();
    QDir().mkpath(profile);
    RecordPasses(profile);
    // MakeBigJournal must run before Query, which reads the file it leaves here.
    const QString path = QDir(profile).filePath(QLatin1String(kJournalFileName));
    MakeBigJournal(path);
    Query(profile, path);
    // Removes the recording file with SQLite's two side files, so a kept folder holds just the big
    // journal and the next run records into a new file.
    QFile::remove(QDir(profile).filePath(QStringLiteral("record.sqlite")));
    QFile::remove(QDir(profile).filePath(QStringLiteral("record.sqlite-wal")));
    QFile::remove(QDir(profile).filePath(QStringLiteral("record.sqlite-shm")));
    return 0;
}
