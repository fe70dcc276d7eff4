/*
 * Checks that LoadMessage cuts a message to the capture limit without splitting a multi-byte item.
 * A case builds a run of 'A's plus a tail, loads it for a board type, and compares the size and
 * the truncated flag. The kept bytes must also be a prefix of what EncodeBoardBody gives for the
 * same message and type.
 */
#include "emulator/CapturedMessage.h"

#include <gtest/gtest.h>

#include "messages/BoardText.h"
#include "messages/TaggedText.h"

using namespace ornivel;
using ornivel::kCapturedMessageCapacity;
using ornivel::LoadMessage;

namespace {

struct CaptureCase {
    const char* name;
    int plainBefore; // 'A's before the tail
    const char* tail;
    // Decides how a line break is stored: two bytes for kTextScreen, none for kRunningString.
    int type;
    int expectedSize;
    bool truncated;
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class Capture : public ::testing::TestWithParam<CaptureCase> {};

} // namespace

TEST_P(Capture, KeepsWholeCharactersWithinTheLimit) {
    const CaptureCase& c = GetParam();
    const Message m = ParseTaggedText(QString(c.plainBefore, u'A') + QString::fromUtf8(c.tail));
    const auto captured = LoadMessage(m, c.type);
    EXPECT_EQ(captured.bytes.size(), c.expectedSize);
    EXPECT_EQ(captured.truncated, c.truncated);
    EXPECT_LE(captured.bytes.size(), kCapturedMessageCapacity);
    // Whatever is kept is the start of the full body form.
    EXPECT_TRUE(EncodeBoardBody(m, c.type).startsWith(captured.bytes));
}

// An effect takes two bytes. After 998 letters it fits exactly, 998 + 2 = 1000; after 999 it would
// need 1001, so it is left out whole and 999 bytes remain with truncated set. In "Short" the sum
// is three letters, effect, Я, line break and €, 9 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    CapturedMessage, Capture,
    ::testing::Values(CaptureCase{"Short", 3, "<V1>Я\n€", kTextScreen, 3 + 2 + 1 + 2 + 1, false},
                      CaptureCase{"BreakDroppedOnRunningString", 3, "\nB", kRunningString, 4,
                                  false},
                      CaptureCase{"ExactlyFull", 998, "<V1>", kRunningString, 1000, false},
                      CaptureCase{"EffectNotSplit", 999, "<V1>", kRunningString, 999, true},
                      CaptureCase{"LineBreakNotSplit", 999, "\nB", kTextScreen, 999, true},
                      CaptureCase{"RestLeftOut", 1000, "BCD", kRunningString, 1000, true},
                      CaptureCase{"FarTooLong", 5000, "", kRunningString, 1000, true}),
    [](const auto& info) { return std::string(info.param.name); });
