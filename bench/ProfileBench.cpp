// The settings file with many boards: loading the board list (one read, one parse, every board
// record), the file read and parsed alone, adding a board to a file of 10,000 (one locked
// transaction: read, choose the number, write every key, replace the file) and one board setup
// transaction at 10,000 boards; and the two shares of a transaction at 10,000 boards apart: the
// document's parse, edit and serialisation in memory, and the write of the new file (temporary
// file, fsync, rename).

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "registry/BoardList.h"

using namespace ornivel;

namespace {

// A profile holding `boards` boards as the add command writes them.
class Profile {
public:
    explicit Profile(int boards) {
        QByteArray text = "[Param1]\r\nTCPPort=47009\r\n";
        for (int i = 0; i < boards; ++i) {
            IniDocument doc = IniDocument::Parse({});
            BoardFields f = BoardFields::AddDefaults();
            f.Name = QStringLiteral("Табло %1").arg(i);
            WriteRecord(doc, BoardSection(i), f, BoardKeys());
            text += doc.Serialize();
        }
        QFile file(Path());
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QString Path() const { return dir_.filePath(QStringLiteral("ornivel.ini")); }

private:
    QTemporaryDir dir_;
};

void BM_LoadBoards(benchmark::State& state) {
    const Profile profile(int(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        BoardList list{ProfileFile(profile.Path())};
        list.LoadBoards();
        benchmark::DoNotOptimize(list.Boards().size());
    }
    state.SetLabel(std::to_string(state.range(0)) + " boards");
}
BENCHMARK(BM_LoadBoards)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The file read and parsed alone, as each part of the start-up that reads a key of its own does.
void BM_LoadFileAtTenThousand(benchmark::State& state) {
    const Profile profile(10000);
    const ProfileFile file(profile.Path());
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(file.Load().HasSection(QStringLiteral("Param1")));
}
BENCHMARK(BM_LoadFileAtTenThousand)->Unit(benchmark::kMillisecond);

void BM_AddIntoTenThousand(benchmark::State& state) {
    const Profile profile(10000);
    BoardList list{ProfileFile(profile.Path())};
    list.LoadBoards();
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(list.AddBoard(BoardFields::AddDefaults()).Number());
}
BENCHMARK(BM_AddIntoTenThousand)->Unit(benchmark::kMillisecond);

void BM_SetupTransactionAtTenThousand(benchmark::State& state) {
    const Profile profile(10000);
    BoardList list{ProfileFile(profile.Path())};
    list.LoadBoards();
    Board& board = *list.Boards()[5000];
    int width = 0;
    for ([[maybe_unused]] auto _ : state) {
        BoardFields f = board.Fields();
        f.Name = QStringLiteral("Касса %1").arg(width);
        f.Width = ++width;
        f.IsBlueTooth = (width & 1) != 0;
        board.Change(f);
    }
}
BENCHMARK(BM_SetupTransactionAtTenThousand)->Unit(benchmark::kMillisecond);

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void BM_DocumentEditAtTenThousand(benchmark::State& state) {
    const Profile profile(10000);
    const QByteArray bytes = ReadAll(profile.Path());
    int width = 0;
    for ([[maybe_unused]] auto _ : state) {
        IniDocument doc = IniDocument::Parse(bytes);
        doc.SetValue(BoardSection(5000), QStringLiteral("Width"), QString::number(++width));
        benchmark::DoNotOptimize(doc.Serialize().size());
    }
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB");
}
BENCHMARK(BM_DocumentEditAtTenThousand)->Unit(benchmark::kMillisecond);

void BM_FileReplaceAtTenThousand(benchmark::State& state) {
    const Profile profile(10000);
    const QByteArray bytes = ReadAll(profile.Path());
    for ([[maybe_unused]] auto _ : state) {
        QSaveFile out(profile.Path());
        out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        out.write(bytes);
        benchmark::DoNotOptimize(out.commit());
    }
}
BENCHMARK(BM_FileReplaceAtTenThousand)->Unit(benchmark::kMillisecond);

} // namespace
