/*
 * Checks how message files are read, how characters a board cannot show are reported, and how the
 * convert command behaves from its arguments to its output. The parameterized cases write bytes to
 * a temporary file, read them back through ReadMessageFile and compare the result as tagged text,
 * where a literal '<' is written "<<". Warnings are tested twice: directly through WarnUnshowable,
 * and by starting the real program with Cli() to see its exit code and both output streams. The
 * ConvertCommand fixture instead runs the command inside the test process, so thrown usage errors
 * can be caught.
 */
#include "cli/MessageInput.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cli/ConvertCommand.h"
#include "messages/RtfReader.h"
#include "messages/RtfWriter.h"
#include "messages/TaggedText.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"
#include "support/ProgramEnvironment.h"

using namespace ornivel;

namespace {

using ornivel::test::ReadFileBytes;

struct InputCase {
    const char* name;
    QByteArray content;
    // Empty leaves the choice of form to the file's content; a value overrides it.
    std::optional<MessageFormat> forced;
    const char* tagged; // nullptr: reading fails
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases are registered as Cli/MessageInput, so the plain TESTs below can reuse the suite name
// without clashing with this fixture.
class MessageInput : public ::testing::TestWithParam<InputCase> {};

const QByteArray kRtf = WriteRtf(ParseTaggedText(QStringLiteral("<V1>Привет\nмир")));

} // namespace

TEST_P(MessageInput, DetectsOrForcesTheForm) {
    const InputCase& c = GetParam();
    QTemporaryDir dir;
    // The name has no extension, so the form can be told from the bytes alone.
    const QString path = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(test::WriteFileBytes(path, c.content));
    if (!c.tagged) {
        EXPECT_THROW(ReadMessageFile(path, c.forced), Failure);
        return;
    }
    EXPECT_EQ(ToTaggedText(ReadMessageFile(path, c.forced)), QString::fromUtf8(c.tagged));
}

// Bytes CF F0 are not valid UTF-8, since F0 cannot continue a sequence begun by CF; they are read
// as Windows-1251 "Пр" and "<V1>" becomes literal text. The UTF-16 case passes its length, 6,
// because the zero bytes would otherwise end the string at "<". UnreadableRtf opens one group and
// then kMaxRtfGroupDepth + 1 more, which exceeds the nesting limit.
INSTANTIATE_TEST_SUITE_P(
    Cli, MessageInput,
    ::testing::Values(
        InputCase{"RtfByContent", kRtf, std::nullopt, "<V1>Привет\nмир"},
        InputCase{"TaggedWhenUtf8", "<V1>Привет\r\n<<x", std::nullopt, "<V1>Привет\n<<x"},
        InputCase{"TaggedWithBom", "\xEF\xBB\xBF<V2>", std::nullopt, "<V2>"},
        InputCase{"Windows1251WhenNotUtf8", "\xcf\xf0<V1>\r\n", std::nullopt, "Пр<<V1>\n"},
        InputCase{"Utf16TextDocument", QByteArray("\xFF\xFE<\0V\0", 6), std::nullopt, "<<V"},
        InputCase{"ForcedText", "<V1>", MessageFormat::Text, "<<V1>"},
        InputCase{"ForcedTextInUtf8", "\xd0\x9f\xd1\x80<", MessageFormat::Text, "Пр<<"},
        InputCase{"ForcedTaggedOfRtfIsRead", "{\\rtf1 <V1>}", MessageFormat::Tagged,
                  "{\\rtf1 <V1>}"},
        InputCase{"ForcedRtfOfText", "plain", MessageFormat::Rtf, nullptr},
        InputCase{"UnreadableRtf", "{\\rtf1 " + QByteArray(kMaxRtfGroupDepth + 1, '{'),
                  std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageInput, WarnsOfEachCharacterTheBoardCannotShow) {
    testing::internal::CaptureStderr();
    const int count = WarnUnshowable(QStringLiteral("frame"),
                                     ParseTaggedText(QStringLiteral("Привет 漢\n\t<V1>✓")));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ornivel-cli frame: line 1, column 8: the board cannot show 漢 (U+6F22)\n"
              "ornivel-cli frame: line 2, column 1: the board cannot show U+0009\n"
              "ornivel-cli frame: line 2, column 3: the board cannot show ✓ (U+2713)\n");
    // GetCapturedStderr ended the first capture, so the silent case needs a new one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(WarnUnshowable(QStringLiteral("send"), ParseTaggedText(QStringLiteral("Привет"))), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

struct CliRun {
    // Stays distinct from the exit codes of a normal run; Cli() also returns -1 for a crash.
    int exitCode = -1;
    QByteArray out, err;
};

CliRun Cli(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(ornivel::test::ProgramEnvironment());
    p.start(QStringLiteral(ORNIVEL_CLI_PATH), args);
    // Gives the child end of file on standard input, so a command that reads it cannot wait for
    // more.
    p.closeWriteChannel();
    if (!p.waitForFinished(60'000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

// The commands that take a message for a board warn, and still do their work.
TEST(MessageInput, CommandsWarnOfCharactersTheBoardCannotShow) {
    const CliRun frame =
        Cli({QStringLiteral("frame"), QStringLiteral("--text"), QStringLiteral("漢")});
    EXPECT_EQ(frame.exitCode, 0) << frame.err.toStdString();
    EXPECT_EQ(frame.err,
              "ornivel-cli frame: line 1, column 1: the board cannot show 漢 (U+6F22)\n");
    EXPECT_TRUE(frame.out.contains(" 3F 10 FE")) << frame.out.toStdString(); // sent as '?'

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a\n<V1>b\xe2\x9c\x93");
    // Closing flushes QFile's buffer; otherwise the child process could find the file empty or cut
    // short.
    f.close();
    // With no output option the result goes to stdout, apart from the warnings on stderr. The ✓ is
    // reported but still written unchanged.
    const CliRun convert =
        Cli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("tagged"), path});
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "a\n<V1>b\xe2\x9c\x93");
    EXPECT_EQ(convert.err,
              "ornivel-cli convert: line 2, column 3: the board cannot show ✓ (U+2713)\n");
    // Other forms of output are not for a board: no warning.
    EXPECT_TRUE(
        Cli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("rtf"), path})
            .err.isEmpty());
}

TEST(MessageInput, FormatNames) {
    EXPECT_EQ(ParseMessageFormat(u"rtf"), MessageFormat::Rtf);
    EXPECT_EQ(ParseMessageFormat(u"tagged"), MessageFormat::Tagged);
    EXPECT_EQ(ParseMessageFormat(u"text"), MessageFormat::Text);
    // Names are case-sensitive, and an unknown one gives an empty optional instead of throwing.
    EXPECT_EQ(ParseMessageFormat(u"RTF"), std::nullopt);
}

TEST(MessageInput, UnknownTagIsAUsageErrorNamingItsPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "ab" fills columns 1 and 2 of the second line, so the position expected in the error is
    // where the tag's '<' stands.
    f.write("ok\nab<V9>");
    f.close();
    try {
        ReadMessageFile(path);
        // Reached when nothing was thrown; an exception of an unrelated type passes the handler
        // and fails the test too.
        FAIL();
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2, column 3"), std::string::npos) << e.what();
    }
}

TEST(MessageInput, MissingFileNamesIt) {
    try {
        ReadMessageFile(QStringLiteral("/no/such/file.rtf"));
        FAIL();
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/file.rtf"), std::string::npos);
    }
}

namespace {

class ConvertCommand : public ::testing::Test {
protected:
    // Callers list just the arguments after the command name; the name is put in front here. at(0)
    // relies on convert being the first command that RegisterConvertCommands adds to the empty
    // table.
    int Run(QStringList args) {
        CommandTable table;
        RegisterConvertCommands(table);
        args.prepend(QStringLiteral("ornivel-cli convert"));
        return table.at(0).run(args);
    }
    QString Out() const { return dir.filePath(QStringLiteral("out")); }
    // Created anew for each test, so an output file left by one is not seen by another.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ConvertCommand, RtfFromLibreOfficeToTaggedAndBack) {
    const QString fixture = QStringLiteral(ORNIVEL_FIXTURE_DIR "/libreoffice-resaved.rtf");
    ASSERT_EQ(Run({fixture, QStringLiteral("--to"), QStringLiteral("tagged"), QStringLiteral("-o"),
                   Out()}),
              kExitOk);
    const QByteArray tagged = ReadFileBytes(Out());
    EXPECT_TRUE(tagged.startsWith("<V1><d3>"));
    const QString rtf = dir.filePath(QStringLiteral("again.rtf"));
    ASSERT_EQ(Run({Out(), QStringLiteral("--to"), QStringLiteral("rtf"), QStringLiteral("--output"),
                   rtf}),
              kExitOk);
    // Compares the parsed messages, not the RTF bytes, which may differ between writers for the
    // same message.
    EXPECT_EQ(ReadMessageFile(rtf), ReadMessageFile(fixture));
}

TEST_F(ConvertCommand, TextIsWindows1251WithoutEffects) {
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    ASSERT_TRUE(test::WriteFileBytes(in, "<V1>Я\n<P1>b"));
    ASSERT_EQ(Run({in, QStringLiteral("--to=text"), QStringLiteral("-o"), Out()}), kExitOk);
    // Both tags vanish, Я becomes the single byte DF, and the line feed becomes CR LF.
    EXPECT_EQ(ReadFileBytes(Out()), QByteArray("\xdf\r\nb"));
}

TEST_F(ConvertCommand, BadCommandLinesAreUsageErrors) {
    // In order: no arguments, two input files, no --to, an unknown target form, an unknown source
    // form, an unknown option. No file "a" is created, so these must fail as usage errors, not as
    // a missing file.
    const QStringList bad[] = {
        {},
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--to"), QStringLiteral("rtf")},
        {QStringLiteral("a")},
        {QStringLiteral("a"), QStringLiteral("--to"), QStringLiteral("html")},
        {QStringLiteral("a"), QStringLiteral("--to"), QStringLiteral("rtf"),
         QStringLiteral("--from"), QStringLiteral("doc")},
        {QStringLiteral("a"), QStringLiteral("--bogus")},
    };
    for (const QStringList& args : bad)
        EXPECT_THROW(Run(args), UsageError) << args.join(u' ').toStdString();
}
