/*
 * Checks an INI reader and writer that must disturb a file as little as possible. Tests parse a
 * short text, look values up or edit them, and compare the serialized bytes exactly. Text that was
 * not really changed has to come back byte for byte, while a real edit rewrites line ends as CRLF
 * and keeps the other lines. Encoding is covered both ways: Windows-1251 without a byte order
 * mark, UTF-8 and UTF-16LE with one.
 */
#include "profile/IniDocument.h"

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// QByteArray measures a plain char pointer up to the first zero byte, so UTF-16 samples can't go
// through here and are built with an explicit length.
IniDocument Doc(const char* text) {
    return IniDocument::Parse(QByteArray(text));
}

} // namespace

TEST(IniDocument, LooksUpWithoutRegardToCaseAndTrimsValues) {
    const IniDocument d = Doc("[TBL3]\r\nName =  Entry one \r\n name=second\r\nQ=\"  quoted \"\r\n"
                              "S='x'\r\nHalf=\"x\r\n[tbl3]\r\nName=dup\r\n");
    // Of two keys differing only in case, the first wins: "Entry one", not "second".
    EXPECT_EQ(d.Value("tbl3", "NAME"), QStringLiteral("Entry one"));
    EXPECT_EQ(d.Value("TBL3", "Q"), QStringLiteral("  quoted "));
    EXPECT_EQ(d.Value("TBL3", "S"), QStringLiteral("x"));
    // Quotes come off only as a pair; a lone opening quote is part of the value.
    EXPECT_EQ(d.Value("TBL3", "Half"), QStringLiteral("\"x"));
    EXPECT_EQ(d.Value("TBL3", "Missing"), std::nullopt);
    EXPECT_EQ(d.Value("Nope", "Name"), std::nullopt);
    EXPECT_EQ(d.Sections(), (QStringList{"TBL3", "tbl3"}));
    // Both spellings of the duplicate key are listed, but the Name under the later [tbl3] is not:
    // keys come from the first matching section.
    EXPECT_EQ(d.Keys("TBL3"), (QStringList{"Name", "name", "Q", "S", "Half"}));
}

TEST(IniDocument, ReadsWindows1251AndUtf8WithBom) {
    const IniDocument ansi = IniDocument::Parse(QByteArray("[S]\nN=\xD2\xE0\xE1\xEB\xEE\n"));
    EXPECT_EQ(ansi.Value("S", "N"), QStringLiteral("Табло"));
    const IniDocument utf8 = IniDocument::Parse(QByteArray("\xEF\xBB\xBF[S]\nN=Табло\n"));
    EXPECT_EQ(utf8.Value("S", "N"), QStringLiteral("Табло"));
    EXPECT_EQ(utf8.SourceEncoding(), IniDocument::Encoding::Utf8WithBom);
}

TEST(IniDocument, EditsKeepEverythingElseInPlace) {
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // Each row makes one SetValue call on a fresh document. A last line without a line end, as in
    // NewSectionAtEnd, gets one before anything is appended. In the final row CR and LF each turn
    // into one space, so "x\r\n[TBL9]" becomes "x  [TBL9]" with two spaces and stays inside the
    // value.
    const Case cases[] = {
        {"NewFile", "", "TBL0", "Name", "A", "[TBL0]\r\nName=A\r\n"},
        {"ReplaceKeepsKeySpelling", "[s]\r\nnAmE=old\r\n", "S", "Name", "new",
         "[s]\r\nnAmE=new\r\n"},
        {"NewKeyAfterLastKeyBeforeBlankAndComment", "[A]\r\nx=1\r\n\r\n;note\r\n[B]\r\ny=2\r\n",
         "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n;note\r\n[B]\r\ny=2\r\n"},
        {"NewSectionAtEnd", ";top\r\n[A]\r\nx=1", "Setting", "ActivePage", "2",
         ";top\r\n[A]\r\nx=1\r\n[Setting]\r\nActivePage=2\r\n"},
        {"LfFileComesBackCrLf", "[A]\nx=1\njunk line\n", "A", "x", "5",
         "[A]\r\nx=5\r\njunk line\r\n"},
        {"EmptyValue", "[A]\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        {"LineBreaksCannotStartASection", "[A]\r\n", "A", "Name", "x\r\n[TBL9]\nName=y",
         "[A]\r\nName=x  [TBL9] Name=y\r\n"},
    };
    for (const Case& c : cases) {
        IniDocument d = Doc(c.before);
        d.SetValue(c.section, c.key, c.value);
        EXPECT_EQ(d.Serialize(), QByteArray(c.after)) << c.name;
    }
}

TEST(IniDocument, EraseSectionTakesItsLinesOnly) {
    // The ;c comment stands under [TBL1], so it goes with that section.
    IniDocument d = Doc("[TBL1]\r\nName=a\r\n;c\r\n[Other]\r\nk=v\r\n[TBL2]\r\nName=b\r\n");
    d.EraseSection("tbl1");
    EXPECT_EQ(d.Serialize(), QByteArray("[Other]\r\nk=v\r\n[TBL2]\r\nName=b\r\n"));
    d.EraseSection("absent");
    EXPECT_EQ(d.Sections(), (QStringList{"Other", "TBL2"}));
}

TEST(IniDocument, WritesWindows1251UnlessACharacterWouldBeLost) {
    IniDocument d = Doc("");
    d.SetValue("TBL0", "Name", QStringLiteral("Табло"));
    EXPECT_EQ(d.Serialize(), QByteArray("[TBL0]\r\nName=\xD2\xE0\xE1\xEB\xEE\r\n"));
    // Windows-1251 has no 中, so the whole document switches to UTF-8; the mark at its start is
    // what lets Parse tell it from Windows-1251.
    d.SetValue("TBL0", "Name", QStringLiteral("Табло 中"));
    const QByteArray utf8 = d.Serialize();
    ASSERT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(IniDocument::Parse(utf8).Value("TBL0", "Name"), QStringLiteral("Табло 中"));
}

TEST(IniDocument, IntegersFollowTheProfileRules) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // A sign goes before the hex prefix, so "-$10" is -16. Out-of-range numbers give no value
    // rather than a clamped one.
    const Case cases[] = {
        {"0", 0},
        {"128", 128},
        {" 42 ", 42},
        {"-1", -1},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FF", 255},
        {"-$10", -16},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"--1", std::nullopt},
        {"99999999999", std::nullopt},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text;
}

TEST(IniDocument, EraseSectionTakesEveryCopyInAnyCase) {
    IniDocument d =
        Doc("[TBL1]\r\nName=a\r\n[Other]\r\nk=v\r\n[tbl1]\r\nName=b\r\n[Tbl1]\r\nx=1\r\n");
    d.EraseSection("TBL1");
    EXPECT_EQ(d.Serialize(), QByteArray("[Other]\r\nk=v\r\n"));
    // Lookup takes the first match, so had a copy survived, its Name=b would surface here.
    EXPECT_EQ(d.Value("tbl1", "Name"), std::nullopt);
    d.SetValue("TBL1", "Name", "c");
    EXPECT_EQ(d.Value("Tbl1", "name"), QStringLiteral("c"));
    EXPECT_EQ(d.Sections(), (QStringList{"Other", "TBL1"}));
}

TEST(IniDocument, UnchangedTextComesBackByteForByteAndEditsKeepItsForm) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // "[S]\nN=Т" in UTF-16LE, by hand; and texts whose line ends a rewrite would not keep.
    const Case cases[] = {
        {"Utf16Le", QByteArray("\xFF\xFE[\0S\0]\0\n\0N\0=\0\x22\x04", 16)},
        {"MixedLineEnds", "[S]\nN=1\r\n\r\n;c\rK=2"},
        {"Windows1251WithUnassignedByte", "[S]\r\nN=\x98\xD2\r\n"},
        {"Empty", ""},
    };
    for (const Case& c : cases) {
        IniDocument d = IniDocument::Parse(c.bytes);
        // The Empty case has no N, so it skips this step; setting one would be a real change.
        if (const std::optional<QString> v = d.Value("S", "N"))
            d.SetValue("S", "N", *v); // the same value again
        d.EraseKey("S", "Missing");
        EXPECT_FALSE(d.Modified()) << c.name;
        EXPECT_EQ(d.Serialize(), c.bytes) << c.name;
    }
    IniDocument utf16 = IniDocument::Parse(cases[0].bytes);
    EXPECT_EQ(utf16.SourceEncoding(), IniDocument::Encoding::Utf16LeWithBom);
    EXPECT_EQ(utf16.Value("s", "n"), QStringLiteral("Т"));
    utf16.SetValue("S", "K", "1");
    // The literal is split before "1" because "\01" would be read as a single octal escape. The 32
    // bytes show that the edit keeps UTF-16LE and its mark while LF becomes CRLF.
    EXPECT_EQ(utf16.Serialize(), QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0N\0=\0\x22\x04\r\0\n\0K\0=\0"
                                            "1\0\r\0\n\0",
                                            32));
}
