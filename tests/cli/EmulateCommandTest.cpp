// ornivel-cli emulate, run as the operator runs it.

#include "cli/EmulateCommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/RunProgram.h"

namespace {

struct Result {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Result Emulate(QStringList args) {
    args.prepend(QStringLiteral("emulate"));
    const auto run = ornivel::test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH), args);
    EXPECT_TRUE(run.finished);
    return {run.exitCode, run.out, run.err};
}

QList<QByteArray> Lines(const QByteArray& out) {
    QList<QByteArray> lines = out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(EmulateCommand, CentresTextWithTheOddDotOnTheLeft) {
    const Result r = Emulate({"--height", "8", "--text", "<d0><C1>AB", "--frames", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 8);
    int first = 128;
    int last = -1;
    for (const QByteArray& line : lines) {
        ASSERT_EQ(line.size(), 128);
        ASSERT_EQ(line.count('#') + line.count('.'), 128);
        if (line.contains('#')) {
            first = std::min(first, int(line.indexOf('#')));
            last = std::max(last, int(line.lastIndexOf('#')));
        }
    }
    // "AB" fills dots 56..71; the glyphs' own right column is dark.
    EXPECT_EQ(first, 56);
    EXPECT_EQ(last, 70);
}

TEST(EmulateCommand, EveryKthFrameUnderItsNumber) {
    const Result r = Emulate(
        {"--height", "8", "--width", "16", "--text", "AB", "--frames", "10", "--every", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2 * 9);
    EXPECT_EQ(lines[0], "frame 4");
    EXPECT_EQ(lines[9], "frame 8");
    // Two steps of scrolling at the speed of <V2>: A's first two columns at the right edge.
    EXPECT_EQ(lines[1 + 3], "..............##");
}

TEST(EmulateCommand, TextScreenRowsAreStacked) {
    const Result r = Emulate({"--height", "8", "--width", "16", "--type", "1", "--lines", "3",
                              "--text", "A\nB\nC", "--frames", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Lines(r.out).size(), 24);
}

TEST(EmulateCommand, ReadsATaggedTextFileAndWritesPng) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile in(dir.filePath(QStringLiteral("msg.txt")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("<d0>Привет");
    in.close();
    const Result text = Emulate({"--height", "8", in.fileName(), "--frames", "4"});
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    EXPECT_EQ(text.out, Emulate({"--height", "8", "--text", "<d0>Привет", "--frames", "4"}).out);

    const QString png = dir.filePath(QStringLiteral("out.png"));
    const Result r = Emulate({"--height", "8", "--width", "32", in.fileName(), "--format", "png",
                              "-o", png, "--zoom", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(24);
    ASSERT_EQ(head.left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    // IHDR: 32 dots x 8 dots, cells of 4 pixels.
    EXPECT_EQ(QByteArray::fromRawData(head.constData() + 16, 8).toHex(), "0000008000000020");

    const Result many = Emulate({"--height", "8", "--text", "A", "--format", "png", "-o", png,
                                 "--frames", "12", "--every", "5"});
    ASSERT_EQ(many.exitCode, 0) << many.err.constData();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out-05.png"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out-10.png"))));
}

// Every frame is written as it is made: the file holds all of them, in order, and the standard
// output the same bytes.
TEST(EmulateCommand, WritesEveryFrameToTheOutputFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("frames.txt"));
    const QStringList args{"--height", "16",       "--width", "32",      "--text",
                           "AB",       "--frames", "300",     "--every", "1"};
    const Result toFile = Emulate(QStringList(args) << "-o" << out);
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    EXPECT_TRUE(toFile.out.isEmpty());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    const auto lines = Lines(written);
    ASSERT_EQ(lines.size(), 300 * 17);
    EXPECT_EQ(lines[0], "frame 1");
    EXPECT_EQ(lines[17 * 299], "frame 300");
    EXPECT_EQ(Emulate(args).out, written);
}

// An 8-row board shows the whole bytes of its width, as the emulator window does, and says so.
TEST(EmulateCommand, AnEightRowWidthShowsItsWholeBytes) {
    const Result odd = Emulate({"--height", "8", "--width", "100", "--text", "<d0>AB"});
    ASSERT_EQ(odd.exitCode, 0) << odd.err.constData();
    const auto lines = Lines(odd.out);
    ASSERT_EQ(lines.size(), 8);
    for (const QByteArray& line : lines)
        EXPECT_EQ(line.size(), 96);
    EXPECT_TRUE(odd.err.contains("96 of its 100 dots")) << odd.err.constData();
    const Result whole = Emulate({"--height", "8", "--width", "96", "--text", "<d0>AB"});
    EXPECT_EQ(odd.out, whole.out);
    EXPECT_TRUE(whole.err.isEmpty()) << whole.err.constData();
}

TEST(EmulateCommand, AnUnwritableOutputFails) {
    const Result r = Emulate({"--height", "8", "--text", "A", "-o", "/nonexistent/dir/out.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
}

namespace {

struct BadCase {
    const char* name;
    QStringList args;
    int exitCode;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadCommandLines : public ::testing::TestWithParam<BadCase> {};

} // namespace

TEST_P(BadCommandLines, ExitWithTheirCodeAndSayWhy) {
    const Result r = Emulate(GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.trimmed().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EmulateCommand, BadCommandLines,
    ::testing::Values(
        BadCase{"HeightMissing", {"--text", "A"}, 2},
        BadCase{"HeightUnknown", {"--height", "12", "--text", "A"}, 2},
        BadCase{"WidthUnderTwoBytes", {"--height", "8", "--width", "15", "--text", "A"}, 2},
        BadCase{"LinesOnARunningString", {"--height", "8", "--lines", "2", "--text", "A"}, 2},
        BadCase{
            "TooManyLines", {"--height", "8", "--type", "1", "--lines", "11", "--text", "A"}, 2},
        BadCase{"TypeOnA16DotBoard", {"--height", "16", "--type", "1", "--text", "A"}, 2},
        BadCase{"LinesOnA16DotBoard", {"--height", "16", "--lines", "1", "--text", "A"}, 2},
        BadCase{"NoMessage", {"--height", "8"}, 2},
        BadCase{"TextAndFile", {"--height", "8", "--text", "A", "file.txt"}, 2},
        BadCase{"UnknownTag", {"--height", "8", "--text", "<XX>"}, 2},
        BadCase{"BadTime", {"--height", "8", "--text", "A", "--at", "yesterday"}, 2},
        BadCase{"PngWithoutOutput", {"--height", "8", "--text", "A", "--format", "png"}, 2},
        BadCase{"UnreadableFile", {"--height", "8", "/nonexistent/message.txt"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct OptionsCase {
    const char* name;
    QStringList args;
    // Either the parsed options (compared field by field) or a part of the usage error.
    std::function<void(ornivel::EmulateOptions&)> expected;
    const char* error = nullptr;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class EmulateOptionsTable : public ::testing::TestWithParam<OptionsCase> {};

} // namespace

TEST_P(EmulateOptionsTable, ParseOrNameTheBadOption) {
    const OptionsCase& c = GetParam();
    if (c.error) {
        try {
            ornivel::ParseEmulateOptions(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const ornivel::UsageError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.error))) << e.what();
        }
        return;
    }
    const std::optional<ornivel::EmulateOptions> parsed = ornivel::ParseEmulateOptions(c.args);
    ASSERT_TRUE(parsed);
    ornivel::EmulateOptions want;
    want.start = QDateTime(QDate(2024, 12, 29), QTime(9, 5));
    c.expected(want);
    EXPECT_EQ(parsed->height, want.height);
    EXPECT_EQ(parsed->width, want.width);
    EXPECT_EQ(parsed->boardType, want.boardType);
    EXPECT_EQ(parsed->lines, want.lines);
    EXPECT_EQ(parsed->frames, want.frames);
    EXPECT_EQ(parsed->every, want.every);
    EXPECT_EQ(parsed->zoom, want.zoom);
    EXPECT_EQ(parsed->png, want.png);
    EXPECT_EQ(parsed->output, want.output);
    EXPECT_EQ(parsed->start, want.start);
    EXPECT_EQ(parsed->message.size(), 2u);
}

// Every row plays "AB" at 2024-12-29 09:05; the command's name comes first, as the command
// table passes it.
QStringList Args(const QStringList& args) {
    return QStringList{"emulate"} + args +
           QStringList{"--text", "AB", "--at", "2024-12-29T09:05:00"};
}

INSTANTIATE_TEST_SUITE_P(
    EmulateCommand, EmulateOptionsTable,
    ::testing::Values(
        OptionsCase{"Defaults", Args({"--height", "8"}), [](ornivel::EmulateOptions&) {}},
        OptionsCase{"SixteenRows", Args({"--height", "16", "--width", "1024"}),
                    [](ornivel::EmulateOptions& o) {
                        o.height = 16;
                        o.width = 1024;
                    }},
        OptionsCase{"TextScreen", Args({"--height", "8", "--type", "1", "--lines", "10"}),
                    [](ornivel::EmulateOptions& o) {
                        o.boardType = ornivel::kTextScreen;
                        o.lines = 10;
                    }},
        OptionsCase{"FramesEveryZoomPng",
                    Args({"--height", "8", "--frames", "7", "--every", "2", "--zoom", "8",
                          "--format", "png", "-o", "x.png"}),
                    [](ornivel::EmulateOptions& o) {
                        o.frames = 7;
                        o.every = 2;
                        o.zoom = 8;
                        o.png = true;
                        o.output = "x.png";
                    }},
        OptionsCase{"EightRowWidthKeptAsGiven", Args({"--height", "8", "--width", "130"}),
                    [](ornivel::EmulateOptions& o) { o.width = 130; }},
        OptionsCase{"EightRowWidthAtTheTop", Args({"--height", "8", "--width", "8192"}),
                    [](ornivel::EmulateOptions& o) { o.width = 8192; }},
        OptionsCase{"HeightMissing", Args({}), {}, "--height is required"},
        OptionsCase{"EightRowWidthTooSmall",
                    Args({"--height", "8", "--width", "15"}),
                    {},
                    "from 16 to 8192 dots for 8 rows"},
        OptionsCase{"EightRowWidthTooBig",
                    Args({"--height", "8", "--width", "8193"}),
                    {},
                    "from 16 to 8192 dots for 8 rows"},
        OptionsCase{"SixteenRowWidthTooBig",
                    Args({"--height", "16", "--width", "1025"}),
                    {},
                    "from 16 to 1024 dots for 16 rows"},
        OptionsCase{"LinesNeedATextScreen",
                    Args({"--height", "8", "--lines", "2"}),
                    {},
                    "--lines needs a text screen"},
        OptionsCase{"TypeOnSixteenRows",
                    Args({"--height", "16", "--type", "0"}),
                    {},
                    "--type is for boards 8 dots high"},
        OptionsCase{"FormatUnknown",
                    Args({"--height", "8", "--format", "gif"}),
                    {},
                    "--format must be ascii or png"},
        OptionsCase{"PngNeedsAFile",
                    Args({"--height", "8", "--format", "png"}),
                    {},
                    "--format png needs -o FILE"}),
    [](const auto& info) { return std::string(info.param.name); });
