/*
 * Feeds bytes to a FrameParser and compares the frames it gives back, for whole frames, broken
 * ones and ones that come in pieces. The bytes are written out in hex or made by the link code's
 * Send functions through a BufferSink, which holds sender and parser to the same format. Feed
 * returns the frames that are settled, and Quiet and Finish settle what is still held, after a
 * pause or at the end of the connection. The parser keeps state between these calls, so each row
 * or wire gets a new one.
 */
#include "boardsim/FrameParser.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardKinds.h"
#include "messages/TaggedText.h"

using namespace ornivel;

namespace {

// A line holds the kind, the problem if the frame is malformed, and the bytes, so comparing two
// lists checks the number, order and content of the frames at once.
QStringList Lines(const std::vector<BoardFrame>& frames) {
    QStringList out;
    for (const BoardFrame& f : frames)
        out << f.Line();
    return out;
}

// What follows the bytes: a pause on the line, the end of the connection, or nothing. With None, a
// frame the parser still holds back does not show up in the result.
enum class End { Quiet, Finish, None };

struct ParseCase {
    const char* name;
    const char* bytes;
    End end;
    QStringList lines;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// ParseCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

// The frame as the real sender writes it, with its leading bytes, doubled 10 bytes and end mark.
QByteArray BlueToothFrame(const QString& name, const QString& password, int flag) {
    BufferSink sink;
    SendBlueTooth(sink, name, password, std::uint8_t(flag));
    return sink.Bytes();
}

} // namespace

TEST_P(ParseCases, Lines) {
    const ParseCase& c = GetParam();
    FrameParser parser;
    std::vector<BoardFrame> frames = parser.Feed(QByteArray::fromHex(c.bytes));
    const std::vector<BoardFrame> tail = c.end == End::Quiet    ? parser.Quiet()
                                         : c.end == End::Finish ? parser.Finish()
                                                                : std::vector<BoardFrame>{};
    // What Quiet or Finish gives comes after the frames from Feed, which keeps the order of the
    // line.
    frames.insert(frames.end(), tail.begin(), tail.end());
    EXPECT_EQ(Lines(frames), c.lines);
}

// A data byte 10 is sent doubled, so 10 10 FE is data and just a lone 10 before FE ends a frame.
// In both good clock rows the check byte is the XOR of the seven fields and 55: 09 to 24 give 2C,
// and 2C with 55 gives 79. The non-BCD row has a wrong check byte too, as 0A would need 7A, so the
// fields are checked first.
INSTANTIATE_TEST_SUITE_P(
    FrameParser, ParseCases,
    ::testing::Values(
        ParseCase{"Text", "10 23 41 10 10 FE 10 FE", End::None, {"text 10 23 41 10 10 FE 10 FE"}},
        ParseCase{"ReadNeedsNoQuietFromAddressOne", "10 41", End::None, {"read 10 41"}},
        ParseCase{"ReadForAddressZeroWaitsForQuiet", "10 40", End::None, {}},
        ParseCase{"ReadForAddressZeroAfterQuiet", "10 40", End::Quiet, {"read 10 40"}},
        ParseCase{"ReadForAddressZeroThenANewFrame",
                  "10 40 10 21 41 10 FE",
                  End::None,
                  {"read 10 40", "text 10 21 41 10 FE"}},
        ParseCase{"Clock",
                  "10 F7 09 05 14 06 15 03 24 79 10 FE",
                  End::None,
                  {"time 10 F7 09 05 14 06 15 03 24 79 10 FE"}},
        ParseCase{"ClockWithEscapedCheckByte",
                  "10 F7 20 45 14 06 15 03 24 10 10 10 FE",
                  End::None,
                  {"time 10 F7 20 45 14 06 15 03 24 10 10 10 FE"}},
        ParseCase{"ClockWithBadCheckByte",
                  "10 F7 09 05 14 06 15 03 24 78 10 FE",
                  End::None,
                  {"malformed clock check byte 78 instead of 79: "
                   "10 F7 09 05 14 06 15 03 24 78 10 FE"}},
        ParseCase{"ClockNotInBcd",
                  "10 F7 0A 05 14 06 15 03 24 79 10 FE",
                  End::None,
                  {"malformed clock field 1 is not BCD: 10 F7 0A 05 14 06 15 03 24 79 10 FE"}},
        ParseCase{"ClockTooShort",
                  "10 F7 09 05 10 FE",
                  End::None,
                  {"malformed clock frame with 2 data bytes instead of 8: 10 F7 09 05 10 FE"}},
        ParseCase{
            "Brightness", "10 11 45 10 10 10 FE", End::None, {"brightness 10 11 45 10 10 10 FE"}},
        ParseCase{"BrightnessWithBadCopy",
                  "10 11 45 11 10 FE",
                  End::None,
                  {"malformed brightness check copy does not match: 10 11 45 11 10 FE"}},
        ParseCase{"UnknownCommandIsSkippedToItsEnd",
                  "10 99 01 10 10 FE 10 FE 10 41",
                  End::None,
                  {"malformed unknown command 99: 10 99 01 10 10 FE 10 FE", "read 10 41"}},
        ParseCase{"BytesOutsideAFrame",
                  "41 42 10 41",
                  End::None,
                  {"malformed bytes outside a frame: 41 42", "read 10 41"}},
        ParseCase{"TrailingJunkReportedWhenQuiet",
                  "10 41 0D 0A",
                  End::Quiet,
                  {"read 10 41", "malformed bytes outside a frame: 0D 0A"}},
        ParseCase{"NewFrameCutsTheOldOne",
                  "10 21 41 10 22 42 10 FE",
                  End::None,
                  {"malformed frame cut off by a new frame: 10 21 41", "text 10 22 42 10 FE"}},
        ParseCase{"ConnectionEndsMidFrame",
                  "10 21 41 42",
                  End::Finish,
                  {"malformed frame cut off: 10 21 41 42"}},
        ParseCase{"EndMarkOutsideAFrame",
                  "10 FE",
                  End::None,
                  {"malformed end mark outside a frame: 10 FE"}},
        ParseCase{"AddressElevenIsNoTextFrame",
                  "10 2B 41 10 FE",
                  End::None,
                  {"malformed unknown command 2B: 10 2B 41 10 FE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Bluetooth frame starts with the same 10 40 as a read request for address 0, so the parser must
// hold these two bytes until it sees what follows. One row has a 10 in both name and password,
// which goes out doubled.
TEST(FrameParser, TakesBlueToothFramesApartFromReadRequests) {
    const QByteArray frames[] = {
        BlueToothFrame({}, {}, 0),
        BlueToothFrame(QStringLiteral("ZEVR_Str"), QStringLiteral("1234"), 1),
        BlueToothFrame(QString(29, u'n'), QString(29, u'p'), 1),
        BlueToothFrame(QStringLiteral("\x10name"), QStringLiteral("pass\x10"), 0),
    };
    for (const QByteArray& wire : frames) {
        FrameParser parser;
        // Fed one byte at a time, as a slow line delivers it.
        std::vector<BoardFrame> got;
        for (const char b : wire)
            for (BoardFrame& f : parser.Feed(QByteArrayView(&b, 1)))
                got.push_back(std::move(f));
        ASSERT_EQ(got.size(), 1u) << wire.toHex(' ').constData();
        EXPECT_EQ(got[0].kind, BoardFrame::Kind::BlueTooth) << got[0].Line().toStdString();
        // The wire keeps the bytes as received, doubled ones included, while data is unescaped.
        // Data is 63 bytes for each of these frames, even with an empty name and password.
        EXPECT_EQ(got[0].wire, wire);
        EXPECT_EQ(got[0].data.size(), 63);
    }
}

// A host held up after the first two bytes: the board has answered a read request for address 0
// by then, yet the frame that goes on is still a Bluetooth frame.
TEST(FrameParser, ABlueToothFrameThatPausesAfterItsCommandIsStillOne) {
    // The second name starts with a 10, so the part after the pause begins with 10 10. That has to
    // be read as one doubled data byte and not as the start of a new frame.
    for (const QString& name : {QStringLiteral("name"), QStringLiteral("\x10name")}) {
        const QByteArray wire = BlueToothFrame(name, QStringLiteral("pw"), 1);
        FrameParser parser;
        EXPECT_TRUE(parser.Feed(wire.first(2)).empty());
        EXPECT_TRUE(parser.WaitingForQuiet());
        // The pause settles the two bytes as a read request, and just once: a second Quiet gives
        // nothing.
        EXPECT_EQ(Lines(parser.Quiet()), QStringList{"read 10 40"});
        EXPECT_FALSE(parser.WaitingForQuiet());
        EXPECT_TRUE(parser.Quiet().empty());
        // The line covers the whole frame, so the two bytes already reported as a read request are
        // joined to the rest again.
        EXPECT_EQ(Lines(parser.Feed(wire.sliced(2))),
                  QStringList{"bluetooth " + QString::fromLatin1(wire.toHex(' ').toUpper())});
    }
    // The other way on after the pause: a new command starts. The answered 10 40 must be dropped
    // without being reported again or called malformed, and nothing is left for Finish.
    FrameParser parser;
    parser.Feed(QByteArray::fromHex("10 40"));
    parser.Quiet();
    EXPECT_EQ(Lines(parser.Feed(QByteArray::fromHex("10 41"))), QStringList{"read 10 41"});
    EXPECT_TRUE(parser.Finish().empty());
}

TEST(FrameParser, RejectsBlueToothFramesOfTheWrongLayout) {
    QByteArray noLineEnd = BlueToothFrame(QStringLiteral("abc"), QStringLiteral("x"), 1);
    // Index 5 is the two leading bytes plus the three letters of "abc".
    noLineEnd[5] = 'X'; // the CR after the name
    QByteArray badFlag = BlueToothFrame(QStringLiteral("abc"), QStringLiteral("x"), 1);
    // Index 64 is the two leading bytes plus 62, the last of the 63 data bytes; this holds because
    // nothing in this frame is doubled. A flag of 2 is refused, where 0 and 1 are taken.
    badFlag[64] = 2;
    const QByteArray tooShort = QByteArray::fromHex("10 40 41 0D 0A 10 FE");
    for (const QByteArray& wire : {noLineEnd, badFlag, tooShort}) {
        FrameParser parser;
        // A wrong layout still runs to its end mark as one frame, so it is reported once and not
        // broken up into a read request and stray bytes.
        const std::vector<BoardFrame> got = parser.Feed(wire);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, BoardFrame::Kind::Malformed);
        EXPECT_TRUE(got[0].problem.startsWith(u"bluetooth")) << got[0].problem.toStdString();
    }
}

TEST(FrameParser, TextFrameDataIsTheUnescapedBody) {
    FrameParser parser;
    const std::vector<BoardFrame> got =
        parser.Feed(QByteArray::fromHex("10 2A FF B1 10 10 FE 0D 0A 10 FE"));
    ASSERT_EQ(got.size(), 1u);
    // The low part of the command byte is the address: 2A gives 10, the highest that a text frame
    // can have, since 2B is an unknown command.
    EXPECT_EQ(got[0].address, 10);
    EXPECT_EQ(got[0].data, QByteArray::fromHex("FF B1 10 FE 0D 0A"));
}

TEST(FrameParser, AnOverlongFrameIsReportedOnceAndSkipped) {
    FrameParser parser;
    QByteArray wire = QByteArray::fromHex("10 21");
    // Goes ten bytes past the limit, so the frame is too long well before its end mark. The rest
    // up to 10 FE must be skipped in silence and the read request after it still found.
    wire += QByteArray(FrameParser::kMaxDataBytes + 10, 'a');
    wire += QByteArray::fromHex("10 FE 10 41");
    const QStringList lines = Lines(parser.Feed(wire));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"malformed frame longer than"));
    EXPECT_EQ(lines[1], QStringLiteral("read 10 41"));
}

// What the demo's panel shows beside each frame's bytes: what the frame tells the board.
TEST(FrameParser, SaysWhatEachFrameTellsTheBoard) {
    BufferSink text, time, brightness;
    // The second line of the message comes back indented by two spaces, with its tags kept as they
    // were written.
    SendText(text, ParseTaggedText(QStringLiteral("<V2>Привет\n<d3>мир")), 3, kTextScreen);
    SendTime(time, QDateTime(QDate(2024, 12, 29), QTime(9, 5, 7)));
    SendBrightness(brightness, 170);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString meaning;
    };
    // The Bluetooth meaning gives the name and whether the password is shown, but leaves the
    // password itself out. A malformed frame, here a clock with one data byte, has no meaning.
    const Case cases[] = {
        {"Text", text.Bytes(), QStringLiteral("Сообщение, адрес 3: <V2>Привет\n  <d3>мир")},
        {"Read", QByteArray::fromHex("1043"), QStringLiteral("Запрос сообщения, адрес 3")},
        {"Time", time.Bytes(), QStringLiteral("Время: 29.12.2024 09:05:07")},
        {"Brightness", brightness.Bytes(), QStringLiteral("Яркость: 170")},
        {"BlueTooth", BlueToothFrame(QStringLiteral("Ворота"), QStringLiteral("s3cr3t"), 1),
         QStringLiteral("BlueTooth: имя \"Ворота\", показывать пароль: да")},
        {"Malformed", QByteArray::fromHex("10F70110FE"), QString()},
    };
    for (const Case& c : cases) {
        FrameParser parser;
        std::vector<BoardFrame> frames = parser.Feed(c.bytes);
        // Finish brings out anything still held, so the count of one below also proves that no
        // bytes were left over.
        const std::vector<BoardFrame> tail = parser.Finish();
        frames.insert(frames.end(), tail.begin(), tail.end());
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0].Meaning(), c.meaning) << c.name;
    }
}
