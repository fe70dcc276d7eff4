// ornivel-cli emulate, run as the operator runs it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ProgramEnvironment.h"

namespace {

// Starts the built ornivel-cli in a process of its own for each run and judges it from outside, by
// exit code, output and error text. Emulate gathers these three, and Lines cuts the output into
// rows that the tests count and index. Good runs are compared with dots, frame headings or files
// in a temporary directory; bad command lines go through one parameterised test fed by the table
// at the end. The tests share no state, so their order does not matter.
struct Result {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Result Emulate(QStringList args) {
    args.prepend(QStringLiteral("emulate"));
    QProcess p;
    p.setProcessEnvironment(ornivel::test::ProgramEnvironment());
    p.start(QStringLiteral(ORNIVEL_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Output that ends in a newline splits into one piece too many: "a\nb\n" gives a, b and an empty
// piece, which is dropped. Just one goes, so a stray blank line at the end still shows in the
// counts.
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
    // Both start outside 0..127: the first lit dot replaces them, and a picture with no lit dot
    // fails the checks below.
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
    // The 16 dots of text start at (128 - 16) / 2 = 56 and end at 71; the dark last column makes
    // 70 the last lit dot.
    EXPECT_EQ(last, 70);
}

TEST(EmulateCommand, EveryKthFrameUnderItsNumber) {
    const Result r = Emulate(
        {"--height", "8", "--width", "16", "--text", "AB", "--frames", "10", "--every", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const auto lines = Lines(r.out);
    // Of ten frames, every fourth gives 4 and 8. A frame is its heading and 8 rows, so the second
    // heading is at index 9, and index 1 + 3 is the fourth row of dots in the first frame.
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
    // Three lines of 8 dots make 24 rows: without --every there is no heading, and the five frames
    // yield one picture.
    EXPECT_EQ(Lines(r.out).size(), 24);
}

TEST(EmulateCommand, ReadsATaggedTextFileAndWritesPng) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile in(dir.filePath(QStringLiteral("msg.txt")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("<d0>Привет");
    // Closing writes out the buffered text before the other process reads the file.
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
    // The signature takes 8 bytes, the chunk length 4 and the name IHDR 4, so width and height
    // start at byte 16, high byte first: 32 x 4 = 128 is 0x80, 8 x 4 = 32 is 0x20.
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
    // The copy keeps -o out of args, which the last check runs again to get the same bytes on
    // standard output.
    const Result toFile = Emulate(QStringList(args) << "-o" << out);
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    EXPECT_TRUE(toFile.out.isEmpty());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    const auto lines = Lines(written);
    // A heading and 16 rows make 17 lines, so frame n starts at index 17 x (n - 1): frame 300 at
    // 5083.
    ASSERT_EQ(lines.size(), 300 * 17);
    EXPECT_EQ(lines[0], "frame 1");
    EXPECT_EQ(lines[17 * 299], "frame 300");
    EXPECT_EQ(Emulate(args).out, written);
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

// GoogleTest finds this through the namespace of BadCase, so the two must stay together; without
// it a failure shows the struct as raw bytes.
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

// Code 2 answers wrong options or message text; code 1 answers a well-formed command line whose
// file cannot be read. The names become part of the test names, so they must be unique and free of
// spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    EmulateCommand, BadCommandLines,
    ::testing::Values(
        BadCase{"HeightMissing", {"--text", "A"}, 2},
        BadCase{"HeightUnknown", {"--height", "12", "--text", "A"}, 2},
        BadCase{"WidthNotAMultipleOf8", {"--height", "8", "--width", "100", "--text", "A"}, 2},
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
