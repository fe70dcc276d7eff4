/*
 * Checks the clock, brightness and Bluetooth senders by comparing the bytes they leave in a
 * BufferSink with hand-written frames. A frame opens with 0x10 and a command byte and closes with
 * 0x10 0xFE; a 0x10 in between is sent twice, so it cannot pass for a mark. Clock and Bluetooth
 * cases are tables, each run through one parameterized test.
 */
#include "link/ServiceFrames.h"

#include <gtest/gtest.h>

#include "support/HexOf.h"

using namespace ornivel;
using ornivel::test::HexOf;

namespace {

struct ClockCase {
    const char* name;
    const char* at;
    const char* frame;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class ClockCases : public ::testing::TestWithParam<ClockCase> {};

} // namespace

TEST(ServiceFrames, ToBcdPacksTensAndUnits) {
    const std::pair<int, int> cases[] = {{0, 0x00},  {9, 0x09},  {10, 0x10},
                                         {14, 0x14}, {59, 0x59}, {99, 0x99}};
    for (const auto& [v, bcd] : cases)
        EXPECT_EQ(ToBcd(std::uint8_t(v)), bcd) << v;
}

TEST_P(ClockCases, Frame) {
    const ClockCase& c = GetParam();
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(c.at), Qt::ISODate);
    ASSERT_TRUE(at.isValid());
    BufferSink sink;
    SendTime(sink, at);
    EXPECT_EQ(HexOf(sink.Bytes()), QString::fromLatin1(c.frame));
}

// After F7 come second, minute, hour, weekday counted from Sunday as 1, day, month and two-digit
// year, all in BCD, then a check byte: the XOR of those seven and 0x55. For 2024-03-15T14:45:20
// that is 20^45^14^06^15^03^24^55 = 10 in hex, so the check byte itself has to be doubled.
INSTANTIATE_TEST_SUITE_P(
    ServiceFrames, ClockCases,
    ::testing::Values(
        ClockCase{"Friday", "2024-03-15T14:05:09", "10 F7 09 05 14 06 15 03 24 79 10 FE"},
        ClockCase{"SaturdayIsSeven", "2000-01-01T00:00:00", "10 F7 00 00 00 07 01 01 00 52 10 FE"},
        ClockCase{"EveryTenIsDoubled", "2010-10-10T10:10:10",
                  "10 F7 10 10 10 10 10 10 01 10 10 10 10 10 10 54 10 FE"},
        ClockCase{"CheckByteTenIsDoubled", "2024-03-15T14:45:20",
                  "10 F7 20 45 14 06 15 03 24 10 10 10 FE"},
        ClockCase{"LastSecondOfTheCentury", "2099-12-31T23:59:59",
                  "10 F7 59 59 23 05 31 12 99 C9 10 FE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceFrames, BrightnessFrameCarriesACheckCopy) {
    // The second value is the first XOR 0x55, taken before doubling: 16 is hex 10, sent as 10 10,
    // and its copy is 10^55 = 45.
    const std::pair<int, const char*> cases[] = {{250, "10 11 FA AF 10 FE"},
                                                 {10, "10 11 0A 5F 10 FE"},
                                                 {69, "10 11 45 10 10 10 FE"},
                                                 {16, "10 11 10 10 45 10 FE"}};
    for (const auto& [v, frame] : cases) {
        BufferSink sink;
        SendBrightness(sink, std::uint8_t(v));
        EXPECT_EQ(HexOf(sink.Bytes()), QString::fromLatin1(frame)) << v;
    }
}

namespace {

// The 31 bytes of a name or password field for a text of plain ASCII letters.
QByteArray Field(const QByteArray& text) {
    // CR LF follows the text directly and zeros fill the rest: "1234" gives 4 + 2 + 25 bytes. A
    // text over 29 bytes would get no zeros and make the field too long.
    return text + "\r\n" + QByteArray(29 - text.size(), '\0');
}

struct BlueToothCase {
    const char* name;
    QString deviceName;
    QString password;
    int flag;
    QByteArray unescaped; // the frame between 0x10 0x40 and 0x10 0xFE, before escaping
};

void PrintTo(const BlueToothCase& c, std::ostream* os) {
    *os << c.name;
}

class BlueToothCases : public ::testing::TestWithParam<BlueToothCase> {};

// Takes the doubling from the sink's own PutByteEsc, so the Bluetooth cases test the field layout
// rather than the escape rule.
QByteArray Escaped(const QByteArray& bytes) {
    BufferSink sink;
    for (const char b : bytes)
        sink.PutByteEsc(std::uint8_t(b));
    return sink.Bytes();
}

} // namespace

TEST_P(BlueToothCases, Frame) {
    const BlueToothCase& c = GetParam();
    // Two fields of 31 bytes and the flag; a wrongly built expectation stops here, before the
    // sender is blamed.
    ASSERT_EQ(c.unescaped.size(), 63);
    BufferSink sink;
    SendBlueTooth(sink, c.deviceName, c.password, std::uint8_t(c.flag));
    // The marks are joined on outside Escaped because their 0x10 must stay single.
    EXPECT_EQ(HexOf(sink.Bytes()), HexOf("\x10\x40" + Escaped(c.unescaped) + "\x10\xFE"));
}

// In the emoji case 28 letters and the emoji fill the 29 places, although the emoji takes two
// UTF-16 units, so the z after it is cut.
INSTANTIATE_TEST_SUITE_P(
    ServiceFrames, BlueToothCases,
    ::testing::Values(
        BlueToothCase{"Empty", "", "", 0, Field("") + Field("") + '\0'},
        BlueToothCase{"Typical", "ZEVR_Str", "1234", 1, Field("ZEVR_Str") + Field("1234") + '\1'},
        BlueToothCase{"TwentyNineCharactersLeaveNoZeros", QString(29, u'n'), "p", 1,
                      Field(QByteArray(29, 'n')) + Field("p") + '\1'},
        BlueToothCase{"LongerTextsAreCut", QString(35, u'n'), QString(40, u'p'), 0,
                      Field(QByteArray(29, 'n')) + Field(QByteArray(29, 'p')) + '\0'},
        BlueToothCase{"CyrillicGoesOutInWindows1251", QStringLiteral("Табло"), "x", 1,
                      Field("\xD2\xE0\xE1\xEB\xEE") + Field("x") + '\1'},
        BlueToothCase{"DleInTheFieldsIsDoubled", QStringLiteral("a\x10"), QStringLiteral("\x10"), 1,
                      Field("a\x10") + Field("\x10") + '\1'},
        // Counted in characters: an emoji is one character and one "?", and one at the 29th
        // place is not split.
        BlueToothCase{"EmojiIsOneCharacter", QString(28, u'n') + QStringLiteral("\U0001F600z"), "p",
                      1, Field(QByteArray(28, 'n') + '?') + Field("p") + '\1'}),
    [](const auto& info) { return std::string(info.param.name); });
