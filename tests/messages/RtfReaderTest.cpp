/*
 * Checks the RTF reader and writer against one another and against RTF in the styles of several
 * word processors. Results are mostly compared as tagged text, so that a failure shows readable
 * characters and effect tags. Tables of cases feed parameterised tests, in three groups: messages
 * written and read back, short RTF strings with the expected text, and files from a shared
 * directory. When that directory is absent its tests skip. The remaining tests cover the limits:
 * broken or deeply nested input, truncated documents, and the font and size kept beside the text.
 */
#include "messages/RtfReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "messages/RtfWriter.h"
#include "messages/TaggedText.h"
#include "support/PrintQt.h"
#include "support/Tagged.h"

using namespace ornivel;

namespace {

using ornivel::test::Tagged;

// Overloads the helper of the same name brought in above. A string argument builds a Message from
// tagged text, and a Message argument turns back into a string, so both sides of a comparison can
// use one short name.
QString Tagged(const Message& m) {
    return ToTaggedText(m);
}

// Every effect code, every Windows-1251 character as plain text, and characters outside it.
Message EveryCharacter() {
    // The order matters little to the reader but covers the edges: code 0 comes first, and the
    // last element is a paragraph break, so the round trip also has to keep a trailing break.
    Message m;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int code = 0; code < 256; ++code)
        m.push_back(MessageChar::Effect(std::uint8_t(code)));
    m.push_back(MessageChar::Plain(kParagraphBreak));
    // Effect() is used here as a lookup from byte to character: its ch is pushed again as plain
    // text. The same characters thus occur once as effects and once as text, and the font in the
    // RTF has to tell them apart.
    for (int b = 1; b < 256; ++b) {
        const MessageChar c = MessageChar::Effect(std::uint8_t(b));
        // CR and LF are not plain characters in a message. A line end is a kParagraphBreak, which
        // was pushed just before this loop.
        if (b != '\r' && b != '\n')
            m.push_back(MessageChar::Plain(c.ch));
    }
    // Iterating over a string literal also visits its terminating zero, hence the test against 0.
    // The emoji is two UTF-16 units and so becomes two message characters, which the writer must
    // carry as a pair.
    for (const char16_t c : u"中Ā😀\uFFFD\u2028")
        if (c != 0)
            m.push_back(MessageChar::Plain(c == 0x2028 ? kParagraphBreak : c));
    return m;
}

// The name becomes the last part of the test's name, so it must be unique in the table and hold no
// spaces or punctuation.
struct RoundTripCase {
    const char* name;
    Message message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
// instead of a dump of the struct's bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

} // namespace

TEST_P(RtfRoundTrip, ReadingWhatWasWrittenGivesTheMessageBack) {
    const Message& m = GetParam().message;
    const QByteArray rtf = WriteRtf(m);
    // Compared as tagged text first, with the RTF printed on failure, because that is the form a
    // person can read. The next check compares the messages themselves, so the test does not rely
    // on tagged text showing every difference.
    EXPECT_EQ(Tagged(ReadRtf(rtf)), Tagged(m)) << rtf.toStdString();
    EXPECT_EQ(ReadRtf(rtf), m);
}

// Several rows guard places where neighbours could run together. In DigitsAndLettersAfterEffects
// the plain "1" follows the effect <V1>: a reader that took one digit too many from the escape, or
// a writer that left out a delimiter, would lose it. The break rows matter because the writer adds
// a closing \par of its own, which the reader must remove without eating a real trailing break.
INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", {}}, RoundTripCase{"Ascii", Tagged("Hello, world")},
        RoundTripCase{"CyrillicWithEffects", Tagged("<V1>Привет, <d3>мир!<P2><T1> ёЁ№")},
        RoundTripCase{"Breaks", Tagged("first\nsecond\n\nfourth")},
        RoundTripCase{"LeadingAndTrailingBreaks", Tagged("\n\nmiddle\n\n")},
        RoundTripCase{"OnlyABreak", Tagged("\n")},
        RoundTripCase{"EffectsAtBothEnds", Tagged("<S1>x<C1>")},
        RoundTripCase{"RtfSpecials", Tagged("a\\b{c}d\te?")},
        RoundTripCase{"DigitsAndLettersAfterEffects", Tagged("<V1>1<d0>h<F6>а<#30>0")},
        RoundTripCase{"ControlCodeEffects", Tagged("<#00><#0A><#0D><#10><#1F>")},
        RoundTripCase{"OutsideWindows1251", Tagged("中文 😀 ĀŁ")},
        RoundTripCase{"EveryCharacter", EveryCharacter()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfWriter, WritesTheRichEditStyle) {
    EXPECT_EQ(WriteRtf(Tagged("A<V1>Я\n中")),
              QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
                         "{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}"
                         "{\\f1\\fnil\\fcharset1 HG_EFF;}}\r\n"
                         "{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
                         "\\viewkind4\\uc1\\pard\\f0\\fs16 A\\cf1\\f1 \\u177\\'b1\\cf0\\f0 "
                         "\\'df\\par\r\n\\u20013?\\par\r\n}\r\n"));
}

namespace {

// The RTF is a plain C string, so the input ends at its first zero byte. The expected text is
// UTF-8 in tagged form, where "<<" would stand for a literal "<".
struct ReadCase {
    const char* name;
    const char* rtf;
    const char* tagged;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfRead : public ::testing::TestWithParam<ReadCase> {};

} // namespace

// Both sides are strings here, because the expectation is stored as tagged text. A mismatch
// therefore shows the two texts side by side.
TEST_P(RtfRead, GivesTheMessage) {
    EXPECT_EQ(Tagged(ReadRtf(GetParam().rtf)), QString::fromUtf8(GetParam().tagged));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, RtfRead,
    ::testing::Values(
        ReadCase{"RichEdit",
                 "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 "
                 "Tahoma;}{\\f1\\fnil\\fcharset1 HG_EFF;}}\r\n{\\colortbl "
                 ";\\red0\\green0\\blue255;\\red0\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\cf1"
                 "\\f1\\fs16\\'b1\\cf2\\f0\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\cf1\\f1\\'e0\\cf2\\f0 "
                 "1\\par\r\n\\cf1\\f1\\'a2\\cf2\\f0\\par\r\n}\r\n\0",
                 "<V1>Привет <F6>1\n<P2>"},
        ReadCase{
            "WordPad",
            "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl{\\f0"
            "\\fnil\\fcharset204 Calibri;}{\\f1\\fnil\\fcharset1 HG_EFF;}}\r\n{\\colortbl "
            ";\\red0\\green0\\blue255;}\r\n{\\*\\generator Riched20 "
            "10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang1049 "
            "\\'d1\\'f2\\'f0\\'ee\\'ea\\'e0 \\cf1\\f1\\'c1\\cf0\\f0\\par\r\n{\\pntext\\f0 "
            "1.\\tab}\\'e2\\'f2\\'ee\\'f0\\'e0\\'ff\\par\r\n}\r\n",
            "Строка <T1>\nвторая"},
        ReadCase{"LibreOffice",
                 "{\\rtf1\\ansi\\deff3\\adeflang1025\r\n{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 "
                 "Times New Roman;}{\\f1\\froman\\fprq2\\fcharset2 Symbol;}{\\f5\\froman\\fprq2"
                 "\\fcharset0 HG_EFF;}{\\f6\\froman\\fprq2\\fcharset0 Tahoma;}}\r\n{\\colortbl;"
                 "\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\r\n{\\stylesheet{\\s0\\snext0"
                 "\\rtlch\\af7\\afs24 \\ltrch\\hich\\af3\\loch\\f3\\fs24 Normal;}}{\\*\\generator "
                 "LibreOffice/7.4}{\\info{\\creatim\\yr0\\mo0\\dy0\\hr0\\min0}}\\deftab720\r\n{\\*"
                 "\\pgdsctbl\r\n{\\pgdsc0\\pgdscuse451 Default Page Style;}}\r\n\\pard\\plain \\s0"
                 "\\ql{\\hich\\af5\\loch\\cf2\\fs16\\f5\r\n\\u177\\'3f}{\\hich\\af6\\loch\\cf0"
                 "\\fs16\\f6\\loch\r\n\\u1055\\'3f\\u1088\\'3f\\u1080 }{\\hich\\af5\\loch\\cf2\\f5"
                 "\\loch\r\n\\u1072\\'3fh\\u-4083\\'3f}\r\n\\par \\pard\\plain \\s0\\ql{\\hich\\af6"
                 "\\loch\\cf0\\fs16\\f6\\loch\r\nabc}\r\n\\par }",
                 "<V1>При<F6><d0><#0D>\nabc"},
        ReadCase{"Word",
                 "{\\rtf1\\adeflang1025\\ansi\\ansicpg1251\\uc1\\adeff31507\\deff0{\\fonttbl{\\f0"
                 "\\fbidi \\froman\\fcharset204\\fprq2{\\*\\panose 02020603050405020304}Times New "
                 "Roman;}{\\f40\\fbidi \\fnil\\fcharset1\\fprq2 HG_EFF{\\*\\falt Arial};}}"
                 "{\\*\\themedata 504b030414000600}{\\*\\datastore 0105000002000000}"
                 "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\leveltext\\'01\\u-3913 ?;}}}"
                 "\\pard\\plain \\ltrpar\\ql \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\f0\\insrsid1 "
                 "\\u1055\\'cf\\u1086\\'ee{\\rtlch\\fcs1 \\af40 \\ltrch\\fcs0 \\cf1\\f40 "
                 "\\hich\\af40\\loch\\f40 \\'b3}{\\field{\\*\\fldinst {HYPERLINK "
                 "\"http://x\"}}{\\fldrslt {link}}} \\u8212\\'97\\par }",
                 "По<V3>link —"},
        ReadCase{"UnicodeSkipCounts",
                 "{\\rtf1\\ansi{\\uc2\\u1055\\'cf\\'cf\\u1088 xx}\\u1080\\'e8 {\\uc0\\u1090}"
                 "\\u1072 ?}",
                 "При та"},
        ReadCase{"UnicodeSkipEndsWithTheGroup", "{\\rtf1\\ansi{\\u1055}x\\u1088?}", "Пxр"},
        ReadCase{"ControlWordsCountAsFallback", "{\\rtf1\\ansi\\u1055\\emdash x}", "Пx"},
        ReadCase{"BinarySkipped",
                 "{\\rtf1\\ansi a{\\*\\blipuid 0}{\\pict\\bin5 {}\\\\x}b\\bin2 {}c}", "abc"},
        ReadCase{
            "Charsets",
            "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 "
            "Arial CE;}{\\f2\\fcharset2 Symbol;}{\\f3\\fcharset1 Default;}{\\f4\\cpg866 Terminal;}"
            "{\\f5\\fcharset204 Cyr;}}\\f0\\'e9\\f1\\'b9\\f2\\'b7\\f3\\'e9\\f4\\'a0\\f5\\'e9}",
            "éą·йай"},
        ReadCase{"EffectFontByName",
                 "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Tahoma;}{\\f1 HG_EFF;}{\\f2 hg_eff;}"
                 "{\\f3 HG_EFF2;}}\\f1 h\\'e0\\u177?\\u-4086?\\f2\\'b1\\f3\\'b1\\f1{\\f0 x}\\'b2"
                 "\\plain\\'b2}",
                 "<d0><F6><V1><#0A>±±x<V2>І"},
        ReadCase{"DefaultFontIsTheEffectFont",
                 "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Tahoma;}{\\f1 HG_EFF;}}\\'b1\\f0\\'b1}",
                 "<V1>±"},
        ReadCase{"FontTableWithoutGroups",
                 "{\\rtf1\\ansi{\\fonttbl\\f0\\fcharset204 Tahoma;\\f1\\fcharset2 HG_EFF;}"
                 "\\f1\\'b4\\f0\\'b4}",
                 "<V4>ґ"},
        ReadCase{"SpecialCharacters",
                 "{\\rtf1\\ansi a\\tab b\\line c\\~d\\-e\\_f\\{\\}\\\\\\lquote\\rquote\\ldblquote"
                 "\\rdblquote\\bullet\\endash\\emdash\r\n\\\r\ng}",
                 "a\tb\nc\u00a0de\u2011f{}\\‘’“”•–—\ng"},
        ReadCase{"UnknownControlWordsIgnored",
                 "{\\rtf1\\ansi\\foo12 a\\bar-3 b{\\*\\baz c}{\\*\\fldinst d}\\qux e}", "abe"},
        ReadCase{"LastParagraphMarkDropped", "{\\rtf1\\ansi a\\par\\par}", "a\n"},
        ReadCase{"NoFinalParagraphMark", "{\\rtf1\\ansi a\\par b}", "a\nb"},
        ReadCase{"RawLineEndsAreNotText", "{\\rtf1\\ansi a\r\nb\nc\rd}", "abcd"},
        ReadCase{"TextAfterTheDocumentIgnored", "{\\rtf1\\ansi a}b}c", "a"},
        ReadCase{"Truncated", "{\\rtf1\\ansi{\\fonttbl{\\f1 HG_EFF;}}a{\\f1\\'b1}b\\'c", "a<V1>b"},
        ReadCase{"BrokenEscapes", "{\\rtf1\\ansi a\\'zzb\\'4x\\u}", "azzbx"},
        ReadCase{"AbsurdNumbers",
                 "{\\rtf1\\ansi\\uc99999999999 \\u99999999999 a{\\uc-5\\u-99999999 b}\\bin-4 "
                 "c\\f-99999999999 d}",
                 "bcd"},
        ReadCase{"BinLongerThanTheFile", "{\\rtf1\\ansi a\\bin999999999 bcd}", "a"},
        ReadCase{"LeadingBlanks", "\r\n {\\rtf1 x}", "x"},
        // A Mac word processor's layout: the first font table is everybody's, the \ud one is
        // for readers that know it.
        ReadCase{"MacUprFontTable",
                 "{\\rtf1\\mac\\ansicpg10000\\deff0{\\upr{\\fonttbl{\\f0\\fnil HG_EFF;}"
                 "{\\f1\\fnil\\fcharset204 Arial Cyr;}}{\\*\\ud{\\fonttbl{\\f0\\fnil "
                 "HG_EFF;}{\\f1\\fnil Arial;}}}}\\f0\\'b1\\f1\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
                 "<V1>Привет"},
        ReadCase{"UdGroupAloneIsSkipped", "{\\rtf1\\ansi{\\*\\ud{\\fonttbl{\\f0 HG_EFF;}}x}a}",
                 "a"},
        // \- is how word processors write U+00AD: the effect code 0xAD in "HG_EFF".
        ReadCase{"SoftHyphen",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}{\\f1 HG_EFF;}}\\f0 a\\-b\\f1\\'b1\\-\\'ac"
                 "{\\uc1\\u177\\-}}",
                 "ab<V1><#AD><#AC><V1>"},
        ReadCase{"OemCharsetIs866",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset255 Terminal;}}\\f0\\'8f\\'e0\\'a8"
                 "\\'a2\\'a5\\'e2}",
                 "Привет"},
        ReadCase{"TableRowsAndCells",
                 "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl a\\cell\\intbl b\\cell"
                 "\\row\\trowd\\intbl c\\cell d\\cell\\row after\\par}",
                 "a b\nc d\nafter"},
        ReadCase{"RowBeforeAnyCell", "{\\rtf1\\ansi\\row a}", "\na"},
        ReadCase{"NestedTableCells",
                 "{\\rtf1\\ansi\\intbl x\\nestcell y\\nestcell{\\*\\nesttableprops\\nestrow}"
                 "{\\nonesttables\\par}z\\cell\\row}",
                 "x y z"},
        ReadCase{"UnpairedSurrogates",
                 "{\\rtf1\\ansi\\uc0 a\\u-10240 b\\u-9216 c\\u-9216\\u-10240 "
                 "d\\u-10179\\u-8704 e}",
                 "a\uFFFDb\uFFFDc\uFFFD\uFFFDd😀e"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfReader, DecodesDoubleByteCodePages) {
    // Not every build of Qt can convert this code page. Skipping keeps such a build from reporting
    // a reader failure.
    if (!QStringDecoder("cp932").isValid())
        GTEST_SKIP() << "this Qt has no converter for code page 932";
    // Each character is spread over two hex escapes: \'82\'a0 is あ and \'93\'fa is 日. The reader
    // has to gather adjacent bytes before it decodes them, since half a pair means nothing alone.
    EXPECT_EQ(Tagged(ReadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}"
                             "\\f0\\'82\\'a0\\'93\\'fa}")),
              QStringLiteral("あ日"));
}

TEST(RtfReader, RefusesWhatIsNotRtf) {
    // The inputs are empty, plain text, a signature cut short, one without its backslash, and one
    // behind a UTF-8 byte order mark. The mark is refused although leading blanks and line ends
    // are accepted, as the LeadingBlanks row shows.
    for (const char* text : {"", "hello", "{\\rt", "{rtf1}", "\xEF\xBB\xBF{\\rtf1 x}"}) {
        // IsRtf and ReadRtf must agree, so that a caller can test the bytes first and will not
        // then get the exception for a missing signature.
        EXPECT_FALSE(IsRtf(text)) << text;
        EXPECT_THROW(ReadRtf(text), RtfError) << text;
    }
}

TEST(RtfReader, NestingIsLimitedFarAboveRealDocuments) {
    // The brace of "{\rtf1" counts as the first level, hence depth - 1 more to open and depth to
    // close. nested(2) gives "{\rtf1 {x}}".
    const auto nested = [](int depth) {
        return QByteArray("{\\rtf1 ") + QByteArray(depth - 1, '{') + "x" + QByteArray(depth, '}');
    };
    EXPECT_GE(kMaxRtfGroupDepth, 100'000);
    // This and the next line pin the limit exactly: kMaxRtfGroupDepth levels load, one more is
    // refused.
    EXPECT_EQ(Tagged(ReadRtf(nested(kMaxRtfGroupDepth))), QStringLiteral("x"));
    EXPECT_THROW(ReadRtf(nested(kMaxRtfGroupDepth + 1)), RtfError);
    // Ten million groups that never close. The refusal has to come as an RtfError and not as an
    // exhausted stack.
    EXPECT_THROW(ReadRtf("{\\rtf1 " + QByteArray(10'000'000, '{')), RtfError);
    // Deep, and every level with state to save and restore.
    QByteArray deep("{\\rtf1{\\fonttbl{\\f1 HG_EFF;}}");
    // The levels alternate between \f0 and \f1, so leaving a group really changes the font. The
    // last index, 49999, is odd and selects \f1, the effect font.
    for (int i = 0; i < 50'000; ++i)
        deep += i % 2 ? "{\\f1 " : "{\\f0 ";
    // \'b1 is read at the deepest level and gives <V1>. After 50,000 closing braces the "a" must
    // be plain text again, which holds only if the outer font was restored on the way out.
    deep += "\\'b1" + QByteArray(50'000, '}') + "a}";
    EXPECT_EQ(Tagged(ReadRtf(deep)), QStringLiteral("<V1>a"));
}

TEST(RtfReader, BadInputGivesTextOrARefusal) {
    // One mebibyte of noise from a fixed seed, so a failure comes back with the same bytes on the
    // next run. The array starts uninitialised because the loop below writes each byte.
    QByteArray binary(1 << 20, Qt::Uninitialized);
    std::uint32_t x = 12345;
    for (char& b : binary) {
        // Unsigned arithmetic wraps at 32 bits by definition, which this generator depends on.
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // cycle.
        b = char(x >> 24);
    }
    // The noise does not begin with the RTF signature, so it is refused before its content
    // matters.
    EXPECT_THROW(ReadRtf(binary), RtfError);
    // Binary after a valid start loads whatever it spells; it only has to end.
    EXPECT_NO_THROW(ReadRtf("{\\rtf1 " + binary));
    // The input stops right after a backslash. The unfinished control is dropped and the text
    // before it stays.
    EXPECT_EQ(Tagged(ReadRtf("{\\rtf1\\ansi ab\\")), QStringLiteral("ab"));
    // Here the input stops inside a group whose content is skipped, with two groups still open.
    // The end of input closes them.
    EXPECT_EQ(Tagged(ReadRtf("{\\rtf1\\ansi a{\\*\\ud")), QStringLiteral("a"));
}

TEST(RtfReader, KeepsTheFontOfThePlainText) {
    // \'b1 comes first, at \fs40, but it is an effect and so does not set the font. The "x" is the
    // first plain character and supplies font 2 and size 20, and the later "y" in font 0 changes
    // nothing. The name of font 2 is written as hex bytes, which have to be decoded by its own
    // charset, 204, to give "Ариал".
    const RtfDocument word = ReadRtfDocument(
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Times New Roman;}{\\f1 "
        "HG_EFF;}{\\f2\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}}\\f1\\fs40\\'b1\\f2\\fs20 "
        "x\\f0\\fs30 y}");
    // Sizes are in half points, as in \fs, so 20 means 10 pt.
    EXPECT_EQ(word.font, (TextFont{QStringLiteral("Ариал"), 20}));
    // No \fs: the size RTF readers assume, 12 pt; no font: the document's default.
    EXPECT_EQ(ReadRtfDocument("{\\rtf1{\\fonttbl{\\f3 Verdana;}}\\deff3 x}").font,
              (TextFont{QStringLiteral("Verdana"), 24}));
    // Nothing plain: the editor's own font.
    EXPECT_EQ(ReadRtfDocument("{\\rtf1{\\fonttbl{\\f0 HG_EFF;}}\\fs40\\'b1}").font, TextFont{});
    // \fs0 is no usable size, so the default stays in place instead of zero.
    EXPECT_EQ(ReadRtfDocument("{\\rtf1\\fs0 x}").font.halfPoints, TextFont{}.halfPoints);
    // Bytes that come to line ends only are no plain character either: the font is the one of
    // the first character that is, and a document with none keeps the editor's font, as it
    // does when saved and read again.
    EXPECT_EQ(ReadRtfDocument("{\\rtf1\\fs24 \\'0d}").font, TextFont{});
    EXPECT_EQ(
        ReadRtfDocument("{\\rtf1{\\fonttbl{\\f1 Verdana;}}\\fs24 \\'0a\\'0d\\f1\\fs30 x}").font,
        (TextFont{QStringLiteral("Verdana"), 30}));
}

TEST(RtfWriter, SavingAgainKeepsBytesAndFont) {
    const Message m = Tagged("<V1>Бегущая <d3>строка\nвторая");
    // The fonts cover the default, a Latin name and a Cyrillic name. The size 31 is odd on
    // purpose: 15.5 pt would be lost if sizes were kept in whole points.
    for (const TextFont& font : {TextFont{}, TextFont{QStringLiteral("Arial"), 20},
                                 TextFont{QStringLiteral("Ариал"), 31}}) {
        const QByteArray first = WriteRtf(m, font);
        const RtfDocument read = ReadRtfDocument(first);
        EXPECT_EQ(read.text, m);
        EXPECT_EQ(read.font, font);
        // Writing what was read must give the same bytes, so a file does not drift when it is
        // opened and saved repeatedly.
        EXPECT_EQ(WriteRtf(read.text, read.font), first);
    }
    // A name the font table cannot hold, and a size no document has, fall back to the defaults.
    EXPECT_EQ(ReadRtfDocument(WriteRtf(m, {QStringLiteral("a;b"), 99999})).font, TextFont{});
    // Name and size fall back separately: this name is replaced by the default one while the size
    // 20 is kept.
    EXPECT_EQ(ReadRtfDocument(WriteRtf(m, {QStringLiteral("中"), 20})).font,
              (TextFont{TextFont{}.name, 20}));
    // Braces and backslashes are RTF syntax but legal in a name, so they have to be escaped in the
    // font table and come back unchanged.
    EXPECT_EQ(ReadRtfDocument(WriteRtf(m, {QStringLiteral("A{b}\\c"), 20})).font,
              (TextFont{QStringLiteral("A{b}\\c"), 20}));
}

namespace {

// RTF files written by other programs, kept beside the repository (see their README).
const QString kCorpusDir = QStringLiteral(ORNIVEL_SHARED_FIXTURE_DIR "/rtf-corpus");

// A row may use contains or exact. Members left out at the end of a row keep their defaults, so
// exact is null and tabs is false; a row that needs tabs but no exact text has to spell out the
// nullptr between them.
struct CorpusCase {
    const char* file;
    std::vector<const char*> contains; // tagged text that the message must hold
    const char* exact = nullptr;       // or the whole message
    bool tabs = false;                 // the document has tab characters of its own
};

void PrintTo(const CorpusCase& c, std::ostream* os) {
    *os << c.file;
}

// Paths are relative to kCorpusDir and use forward slashes. They must match the files' relative
// paths letter for letter, because ListsEveryFileOfTheCorpus compares them as strings.
const std::vector<CorpusCase> kCorpus = {
    {"rtfpipe/Issue52.rtf",
     {"Chinese Patent Application No. 999999999999.9", "連邦國際專利商標事務所",
      "Thank you for your cooperation."},
     nullptr,
     true},
    {"rtfpipe/RtfParserTest_7.rtf",
     {"これはテストです。", "The sentence above says that “This is just a test” in Japanese."}},
    {"rtfpipe/PictureObjectEmbed.rtf", {}, "\n"},
    {"rtfpipe/char_upper_ranges_hex.rtf",
     {"Ä:00C4\nÅ:00C5\nÇ:00C7", "€:20AC", "ﬁ no unicode", "ˇ:02C7"}},
    {"striprtf/ansicpg1250.rtf", {"Proszę o zapoznanie się z poniższą klauzulą informacyjną."}},
    {"striprtf/bytes.rtf", {"УХВАЛА", "27 грудня 2018 року"}},
    {"striprtf/hyperlink.rtf", {}, "google.com"},
    {"striprtf/issue_11.rtf", {}, "测试"},
    {"striprtf/issue_29_good.rtf",
     {"Таблиця розподілу номерного ресурсу", "Кіровоградська область",
      "Благовіщенський (Ульяновський) район Акціонерне товариство \"Укртелеком\" 20300 20999"}},
    {"striprtf/issue_38.rtf", {}, "cell 1 cell 2 cell 3"},
    {"striprtf/issue_63.rtf", {}, "Trade and other receivables\t\t", true},
    {"striprtf/nbsp.rtf", {}, "This is some bold text with non\u00a0breaking\u00a0spaces."},
    {"striprtf/specialchars.rtf",
     {},
     "This is some bold text with non\u00a0breaking\u00a0spaces. Optional hyphenfoo. Non "
     "breaking hyphen\u2011foo."},
    {"striprtf/unicode.rtf", {}, "柔道"},
    {"tika/testRTFInvalidUnicode.rtf",
     {},
     "Unpaired hi \uFFFD here Unpaired lo \uFFFD here Mismatched pair \uFFFD\uFFFD here "},
    {"tika/testRTFUnicodeUCNControlWordCharacterDoubling.rtf", {}, "0 年 abc 念"},
};

class RtfCorpus : public ::testing::TestWithParam<CorpusCase> {
protected:
    // The rows are compiled in, so these tests exist even where the files do not. A skip in SetUp
    // also keeps the test body from running, which would otherwise fail at opening the file.
    void SetUp() override {
        if (!QFileInfo(kCorpusDir).isDir())
            GTEST_SKIP() << "no RTF corpus at " << kCorpusDir.toStdString()
                         << " (the shared fixtures are not beside this checkout)";
    }
};

} // namespace

TEST_P(RtfCorpus, GivesItsText) {
    const CorpusCase& c = GetParam();
    QFile file(kCorpusDir + u'/' + QLatin1String(c.file));
    // ASSERT leaves the test at once. With EXPECT, a file that did not open would go on to the
    // reader as empty data and add a misleading second failure.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
    const QString text = Tagged(ReadRtf(file.readAll()));
    // A null exact means that the row checks fragments only. An empty contains list makes the loop
    // below do nothing.
    if (c.exact) {
        EXPECT_EQ(text, QString::fromUtf8(c.exact));
    }
    for (const char* part : c.contains)
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\nin:\n"
                                                            << text.toStdString();
    // A table cell is no tab, a lone surrogate no character.
    if (!c.tabs) {
        // Cells are expected as spaces, so a tab in the text of a document without tabs would mean
        // that a cell was turned into one.
        EXPECT_FALSE(text.contains(u'\t')) << c.file;
    }
    // Walks the UTF-16 units and requires each high surrogate to be followed by a low one. The ++i
    // inside the check steps over the second half, so a low surrogate that reaches the else branch
    // has no partner. For 😀, D83D DE00, the first pass takes both units. The size test comes first
    // so that a high surrogate at the very end is not read past.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate())
            EXPECT_TRUE(i + 1 < text.size() && text[++i].isLowSurrogate()) << c.file;
        else
            EXPECT_FALSE(text[i].isLowSurrogate()) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RtfCorpus, ::testing::ValuesIn(kCorpus), [](const auto& info) {
    // Test names may hold only letters, digits and underscores, so "striprtf/nbsp.rtf" becomes
    // "striprtf_nbsp_rtf". Two paths that differ only in punctuation would collide.
    std::string name = info.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(RtfCorpusTable, ListsEveryFileOfTheCorpus) {
    // This is a plain TEST, so the fixture's SetUp does not run for it and the directory has to be
    // checked again.
    if (!QFileInfo(kCorpusDir).isDir())
        GTEST_SKIP() << "no RTF corpus at " << kCorpusDir.toStdString()
                     << " (the shared fixtures are not beside this checkout)";
    // Searches the other way round from the table: a file added to the directory without a row
    // would otherwise go untested and unnoticed. A row without a file already fails when it is
    // opened.
    QDirIterator it(kCorpusDir, {QStringLiteral("*.rtf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The iterator gives paths that start with the corpus directory. Cutting that off gives
        // the form used in the table.
        const QString relative = QDir(kCorpusDir).relativeFilePath(it.next());
        const bool listed = std::any_of(kCorpus.begin(), kCorpus.end(), [&](const CorpusCase& c) {
            return relative == QLatin1String(c.file);
        });
        EXPECT_TRUE(listed) << relative.toStdString() << " has no row in the corpus table";
    }
}

TEST(RtfReader, EveryPrefixOfADocumentLoads) {
    const QByteArray full = WriteRtf(EveryCharacter());
    // Five bytes are the shortest valid start, the signature "{\rtf"; four are refused, as another
    // test shows. From there the cut falls once at every position, including inside the font
    // table, escapes and control words, and none of them may throw.
    for (qsizetype n = 5; n <= full.size(); ++n)
        EXPECT_NO_THROW(ReadRtf(full.first(n))) << n;
}

TEST(RtfReader, ReadsTheFileLibreOfficeSavedFromOurs) {
    // Written by our writer, opened in LibreOffice Writer and saved again as RTF.
    QFile file(QStringLiteral(ORNIVEL_FIXTURE_DIR "/libreoffice-resaved.rtf"));
    // Unlike the corpus, this fixture has no skip: if it cannot be opened, the test fails.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // LibreOffice lays the document out in its own way, so this compares the message and not the
    // bytes. <#0D> and <#0A> have to stay effects and not turn into line breaks, and the final
    // "<<" stands for one plain "<".
    EXPECT_EQ(Tagged(ReadRtf(file.readAll())),
              QStringLiteral("<V1><d3>Бегущая строка: <T1> <T2>\n"
                             "<C1>Температура <*C>, давление <MM><P3>\n"
                             "\n"
                             "<S1>Верх<S2>низ <#B7><#0D><#0A>, «кавычки» 中 €{}\\<<"));
}
