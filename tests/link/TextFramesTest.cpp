/*
 * Checks text frames in both directions: SendText turns a message into bytes for a board address,
 * and ReadText sends a request, takes the reply byte by byte and rebuilds the message in an
 * editor. Messages are written as tagged text and frames as hex, so both sides of a case can be
 * read. Two layers are at work: doubling of 0x10 belongs to the frame, while the 0xFF effect mark
 * belongs to the body inside it. The later tests feed sent frames back as replies, whole and cut
 * short.
 */
#include "link/TextFrames.h"

#include <gtest/gtest.h>

#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "support/HexOf.h"

using namespace ornivel;
using ornivel::test::HexOf;

namespace {

QByteArray Bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Delivers a fixed reply, then nothing.
class ReplySource : public ByteSource {
public:
    explicit ReplySource(QByteArray bytes)
        : bytes_(std::move(bytes)) {}
    bool GetByte(std::uint8_t& b) override {
        // Running out of bytes is how a silent line looks to ReadText, so a cut reply needs
        // nothing more than a shorter array.
        if (at_ >= bytes_.size())
            return false;
        // The cast keeps bytes from 0x80 up as 128 to 255 where char is signed.
        b = std::uint8_t(bytes_[at_++]);
        return true;
    }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

struct SendCase {
    const char* name;
    const char* tagged;
    int address;
    int type;
    const char* frame;
};

void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class SendTextCases : public ::testing::TestWithParam<SendCase> {};

} // namespace

TEST_P(SendTextCases, WritesTheFrame) {
    const SendCase& c = GetParam();
    BufferSink sink;
    SendText(sink, ParseTaggedText(QString::fromUtf8(c.tagged)), std::uint8_t(c.address), c.type);
    EXPECT_EQ(HexOf(sink.Bytes()), QString::fromLatin1(c.frame));
}

// The second byte is 0x20 plus the address, so address 10 gives 2A. Type 1 sends a line break as
// 0D 0A and type 0 leaves it out. An effect is FF and its code, and the code is doubled like any
// data byte when it is 10: <#10> becomes FF 10 10.
INSTANTIATE_TEST_SUITE_P(
    TextFrames, SendTextCases,
    ::testing::Values(
        SendCase{"EmptyMessage", "", 1, 1, "10 21 10 FE"},
        SendCase{"AddressThree", "A", 3, 1, "10 23 41 10 FE"},
        SendCase{"HighestAddress", "A", 10, 0, "10 2A 41 10 FE"},
        SendCase{"EffectAndBreakOnTextScreen", "A<V1>\nB", 0, 1, "10 20 41 FF B1 0D 0A 42 10 FE"},
        SendCase{"BreakDroppedOnRunningString", "A<V1>\nB", 0, 0, "10 20 41 FF B1 42 10 FE"},
        SendCase{"CyrillicInCodePage866", "А", 1, 1, "10 21 80 10 FE"},
        SendCase{"EuroAndDjeAreOneGlyph", "€Ђ", 1, 1, "10 21 0E 0E 10 FE"},
        SendCase{"DataByte10IsDoubled", "\x10", 1, 1, "10 21 10 10 10 FE"},
        SendCase{"EffectCode10IsDoubled", "<#10>", 1, 1, "10 21 FF 10 10 10 FE"},
        SendCase{"ByteFEIsNotDoubled", "<#FE>", 1, 1, "10 21 FF FE 10 FE"},
        // The no-break space is 0xFF in code page 866, the effect escape; it goes out as a space
        // so that the character after it stays a character.
        SendCase{"NoBreakSpaceGoesOutAsASpace", "a\u00A0b", 1, 1, "10 21 61 20 62 10 FE"},
        // A character outside the Basic Multilingual Plane is one character: one "?".
        SendCase{"EmojiIsOneReplacement", "a\U0001F600b", 1, 1, "10 21 61 3F 62 10 FE"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct ReadCase {
    const char* name;
    int address;
    const char* reply;
    bool header;
    bool complete;
    const char* tagged; // the editor afterwards ("keep" when untouched)
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTextCases : public ::testing::TestWithParam<ReadCase> {};

} // namespace

TEST_P(ReadTextCases, RebuildsTheMessage) {
    const ReadCase& c = GetParam();
    BufferSink request;
    ReplySource reply(Bytes(c.reply));
    MessageBuilder editor;
    // The old text shows whether ReadText touched the editor: it must survive a reply without a
    // valid header and be gone once the header is accepted, even if no body follows.
    editor.InsertText(QStringLiteral("keep"));

    const ReadTextOutcome outcome = ReadText(request, reply, editor, std::uint8_t(c.address));

    // The request is two bytes with no end mark: address 1 gives 10 41.
    EXPECT_EQ(request.Bytes(), QByteArray("\x10") + char(0x40 + c.address));
    EXPECT_EQ(outcome.header, c.header);
    EXPECT_EQ(outcome.complete, c.complete);
    EXPECT_EQ(ToTaggedText(editor.Result()), QString::fromUtf8(c.tagged));
}

// A reply counts only if it starts with 10 and 0x20 plus the asked address. After that, 10 10 is
// one data byte, 10 FE ends the reply, and a 10 before another byte is dropped while that byte is
// kept. The byte after FF is an effect code even when it equals 0A, 0E or FF.
INSTANTIATE_TEST_SUITE_P(
    TextFrames, ReadTextCases,
    ::testing::Values(
        ReadCase{"NoReply", 1, "", false, false, "keep"},
        ReadCase{"ReplyNotOpeningWithDle", 1, "41 10 21 41 10 FE", false, false, "keep"},
        ReadCase{"WrongAddress", 1, "10 22 41 10 FE", false, false, "keep"},
        ReadCase{"HeaderOnlyThenSilence", 1, "10 21", true, false, ""},
        ReadCase{"LoneDleIsDropped", 1, "10 21 10 41 10 FE", true, true, "A"},
        ReadCase{"EffectCodeIsTakenWhateverItIs", 2, "10 22 FF 0A FF FF FF 0E 10 FE", true, true,
                 "<#0A><#FF><#0E>"},
        ReadCase{"LineFeedDroppedSpecialGlyphIsEuro", 1, "10 21 41 0D 0A 0E 10 FE", true, true,
                 "A\n€"},
        ReadCase{"DoubledDleAndBareFEAreData", 0, "10 20 10 10 FF FE 10 FE", true, true,
                 "\x10<#FE>"},
        ReadCase{"BreaksOffMidBody", 1, "10 21 8F E0 A8", true, false, "При"},
        ReadCase{"BreaksOffAfterDle", 1, "10 21 41 10", true, false, "A"},
        ReadCase{"EffectMarkWithoutCodeIsDropped", 1, "10 21 41 FF 10 FE", true, true, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFrames, ReadBackOfASentFrameGivesTheMessageBack) {
    const Message sent = ParseTaggedText(
        QStringLiteral("Привет, <V2>мир!\n<d3>Ђ€ <#10><#FE><#0A>\n<P5>второй\x10<<конец"));
    BufferSink frame;
    SendText(frame, sent, 4, kTextScreen);
    // A board answers with the same layout as the frame it stored.
    ReplySource reply(frame.Bytes());
    BufferSink request;
    MessageBuilder editor;
    ASSERT_TRUE(ReadText(request, reply, editor, 4).complete);
    // The Ђ comes back as € because both are sent as the one byte 0E; the rest must return
    // unchanged.
    EXPECT_EQ(ToTaggedText(editor.Result()),
              QStringLiteral("Привет, <V2>мир!\n<d3>€€ <#10><#FE><#0A>\n<P5>второй\x10<<конец"));
}

// A reply cut after every possible byte count: the editor holds exactly the part that arrived.
TEST(TextFrames, AReplyCutAnywhereKeepsWhatArrived) {
    // The frame is 10 21 80 A1 FF B1 0D 0A 10 10 7A 10 FE, 13 bytes, so the cuts fall inside the
    // header, the effect, the break, the doubled 10 and the end mark.
    const Message sent = ParseTaggedText(QStringLiteral("Аб<V1>\n\x10z"));
    BufferSink frame;
    SendText(frame, sent, 1, kTextScreen);
    const QByteArray full = frame.Bytes();
    for (qsizetype n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        ReplySource reply(full.first(n));
        BufferSink request;
        MessageBuilder editor;
        const ReadTextOutcome outcome = ReadText(request, reply, editor, 1);
        EXPECT_EQ(outcome.header, n >= 2);
        EXPECT_EQ(outcome.complete, n == full.size());
        QByteArray body;
        for (qsizetype i = 2; i < n; ++i) {
            // A 10 counts as data only if its twin has arrived too. At n = 9 the first half of the
            // pair is the last byte received, so the expected body stops before it; at n = 10 the
            // pair adds one byte.
            if (full[i] == '\x10' && (i + 1 >= n || full[i + 1] != '\x10'))
                break;
            body.append(full[i]);
            if (full[i] == '\x10')
                ++i;
        }
        // DecodeBoardBody drops an FF left without its code, which covers the cut at n = 5.
        EXPECT_EQ(editor.Result(), DecodeBoardBody(body));
    }
}

// A board cannot hold more than kMaxReplyBytes: a longer reply is cut there, and the part read
// reaches the editor.
TEST(TextFrames, AReplyLongerThanABoardHoldsIsCut) {
    ReplySource endless(QByteArray::fromHex("10 21") + QByteArray(kMaxReplyBytes + 10, 'A') +
                        QByteArray::fromHex("10 FE"));
    BufferSink request;
    MessageBuilder editor;
    const ReadTextOutcome outcome = ReadText(request, endless, editor, 1);
    EXPECT_TRUE(outcome.header);
    // Reading stops before the 10 FE that the source still holds, so the reply cannot count as
    // complete.
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.tooLong);
    // Each A is one body byte and one character, so the limit counts the body without the two
    // header bytes.
    EXPECT_EQ(qsizetype(editor.Result().size()), kMaxReplyBytes);
}
