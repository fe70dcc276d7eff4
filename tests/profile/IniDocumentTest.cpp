/*
 * Checks IniDocument by the bytes that go in and the bytes that come out. A test parses literal
 * text, looks names up or edits the document, then compares the answer or the serialized bytes
 * with a literal. For random texts the expected answers come from Model and ModelValue, a plain
 * line-by-line reading, and the edited document is parsed again before it is compared. Integer
 * parsing and the filling of a struct by key name are held to the same lookup rules. Many literals
 * hold raw bytes, so escapes and explicit lengths matter when a case is added.
 */
#include "profile/IniDocument.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "profile/ProfileRecord.h"

using namespace ornivel;

namespace {

// The text ends at its first zero byte, so UTF-16 input cannot go through here; those tests build
// their QByteArray themselves.
IniDocument Doc(const char* text) {
    return IniDocument::Parse(QByteArray(text));
}

// The lookup rules read eagerly, line by line, from the decoded text: the reference the
// document's lazy parse must agree with.
struct ModelSection {
    QString name;
    // Kept in file order with duplicates, because the first match wins a lookup.
    QList<std::pair<QString, QString>> keys;
};

// A line is a header, a key of the latest header, or nothing. A repeated header starts a section
// of its own instead of joining the earlier one, so the names can be compared one to one with
// Sections().
std::vector<ModelSection> Model(const QString& text) {
    std::vector<ModelSection> out;
    // CRLF stands first in the pattern so that it counts as one break; a lone CR ends a line too.
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString t = raw.trimmed();
        // The first character is already a bracket, so a closing one is found at 1 or later, or
        // not at all. "[" alone falls through to the key test.
        if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
            // What follows the closing bracket is dropped: in "[C];c" it stands at 2, so one
            // character is taken and the name is "C". "[]" gives an empty name.
            out.push_back({t.mid(1, t.indexOf(u']') - 1).trimmed(), {}});
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        // Keys before the first header belong to no section. The last test covers both a line
        // without "=" (-1) and one that starts with it (0), so no key has an empty name.
        if (out.empty() || t.startsWith(u';') || eq <= 0)
            continue;
        QString v = t.mid(eq + 1).trimmed();
        // One matching pair of quotes comes off after trimming, so blanks inside the quotes stay.
        // The size test keeps a lone quote from pairing with itself.
        if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
            v = v.mid(1, v.size() - 2);
        out.back().keys.append({t.left(eq).trimmed(), v});
    }
    return out;
}

// The first section of that name decides alone, and within it the first key of that name.
std::optional<QString> ModelValue(const std::vector<ModelSection>& model, const QString& section,
                                  const QString& key) {
    for (const ModelSection& s : model) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& [k, v] : s.keys)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
        // The search stops here even when a later section of the same name holds the key.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

TEST(IniDocument, LooksUpWithoutRegardToCaseAndTrimsValues) {
    // The text repeats a key in another case and repeats the whole section, so each lookup below
    // has a wrong candidate to avoid.
    const IniDocument d = Doc("[TBL3]\r\nName =  Entry one \r\n name=second\r\nQ=\"  quoted \"\r\n"
                              "S='x'\r\nHalf=\"x\r\n[tbl3]\r\nName=dup\r\n");
    EXPECT_EQ(d.Value("tbl3", "NAME"), QStringLiteral("Entry one"));
    // Trimming stops at the quotes, so the blanks inside them are part of the value.
    EXPECT_EQ(d.Value("TBL3", "Q"), QStringLiteral("  quoted "));
    EXPECT_EQ(d.Value("TBL3", "S"), QStringLiteral("x"));
    // An opening quote without its partner is ordinary text.
    EXPECT_EQ(d.Value("TBL3", "Half"), QStringLiteral("\"x"));
    EXPECT_EQ(d.Value("TBL3", "Missing"), std::nullopt);
    EXPECT_EQ(d.Value("Nope", "Name"), std::nullopt);
    // Listing does not merge: both spellings appear, although a lookup treats them as one name.
    EXPECT_EQ(d.Sections(), (QStringList{"TBL3", "tbl3"}));
    // The keys are those of the first matching section, duplicates included; the "Name" of the
    // second section adds nothing.
    EXPECT_EQ(d.Keys("TBL3"), (QStringList{"Name", "name", "Q", "S", "Half"}));
}

TEST(IniDocument, ReadsWindows1251AndUtf8WithBom) {
    // Without a byte-order mark the bytes are read as Windows-1251, where these five are the five
    // letters expected below.
    const IniDocument ansi = IniDocument::Parse(QByteArray("[S]\nN=\xD2\xE0\xE1\xEB\xEE\n"));
    EXPECT_EQ(ansi.Value("S", "N"), QStringLiteral("Табло"));
    // The same word as UTF-8, two bytes a letter; the three mark bytes in front are what selects
    // that reading.
    const IniDocument utf8 = IniDocument::Parse(QByteArray("\xEF\xBB\xBF[S]\nN=Табло\n"));
    EXPECT_EQ(utf8.Value("S", "N"), QStringLiteral("Табло"));
    EXPECT_EQ(utf8.SourceEncoding(), IniDocument::Encoding::Utf8WithBom);
}

// An edit may change the line ends of the section it touches, but lines it does not concern keep
// their text and order.
TEST(IniDocument, EditsKeepEverythingElseInPlace) {
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // A replaced key keeps the file's spelling, while a new one takes the caller's and goes right
    // after the last key, ahead of blank lines and comments. An unended last line gets its line
    // end before a new section follows. In the last case each CR and each LF of the value becomes
    // one blank, so "x\r\n[TBL9]" turns into "x", two blanks and "[TBL9]", and no second header
    // can appear.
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

// A section reaches from its header to the next one, so the comment ";c" goes with it.
TEST(IniDocument, EraseSectionTakesItsLinesOnly) {
    IniDocument d = Doc("[TBL1]\r\nName=a\r\n;c\r\n[Other]\r\nk=v\r\n[TBL2]\r\nName=b\r\n");
    d.EraseSection("tbl1");
    EXPECT_EQ(d.Serialize(), QByteArray("[Other]\r\nk=v\r\n[TBL2]\r\nName=b\r\n"));
    // Erasing a name that is not there changes nothing and is no error.
    d.EraseSection("absent");
    EXPECT_EQ(d.Sections(), (QStringList{"Other", "TBL2"}));
}

TEST(IniDocument, WritesWindows1251UnlessACharacterWouldBeLost) {
    IniDocument d = Doc("");
    // These letters all exist in Windows-1251, so a document started from nothing is written one
    // byte a letter and without a mark.
    d.SetValue("TBL0", "Name", QStringLiteral("Табло"));
    EXPECT_EQ(d.Serialize(), QByteArray("[TBL0]\r\nName=\xD2\xE0\xE1\xEB\xEE\r\n"));
    // The added character has no Windows-1251 code, so the output turns to UTF-8 as a whole rather
    // than losing it.
    d.SetValue("TBL0", "Name", QStringLiteral("Табло 中"));
    const QByteArray utf8 = d.Serialize();
    // The mark has to be there, since a reader takes unmarked bytes for Windows-1251. The check is
    // an ASSERT because the reading below depends on it.
    ASSERT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(IniDocument::Parse(utf8).Value("TBL0", "Name"), QStringLiteral("Табло 中"));
}

TEST(IniDocument, IntegersFollowTheProfileRules) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // The sign comes before the base prefix, so "-$10" is minus 16. A prefix without digits, a
    // second sign, an inner blank or a value outside int gives no value rather than a partial one.
    // The lowest int is spelled as a subtraction because the literal 2147483648 does not fit an
    // int.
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
        {"007", 7},
        {"+5", 5},
        {"-0", 0},
        {"999999999", 999999999},
        {"1000000000", 1000000000},
        {"2147483648", std::nullopt},
        {"12 3", std::nullopt},
        {"\xD9\xA3", std::nullopt},     // ARABIC-INDIC DIGIT THREE
        {"\xEF\xBC\x93", std::nullopt}, // FULLWIDTH DIGIT THREE
    };
    // Decoding as UTF-8 makes each of the two escaped cases a single character that Unicode counts
    // as a digit; just the ASCII digits are accepted.
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Section and key names are compared as the toolkit folds case, whatever the name holds: ASCII,
// other letters, and the few characters that fold to an ASCII letter.
TEST(IniDocument, NamesMatchAsTheToolkitFoldsThem) {
    // "@" and "`", like "[" and "{", differ in the one bit that separates ASCII upper from lower
    // case, so folding by that bit alone would wrongly match them. "Nam" is there as a prefix of
    // "Name".
    const char* const names[] = {"TBL1",
                                 "tbl1",
                                 "Tbl1",
                                 "TBL2",
                                 "Kind",
                                 "kind",
                                 "\u212Aind" /* KELVIN SIGN */,
                                 "\u017Fize" /* LONG S */,
                                 "size",
                                 "SIZE",
                                 "Табло",
                                 "ТАБЛО",
                                 "табло",
                                 "Éte",
                                 "éTE",
                                 "ÉTE",
                                 "Straße",
                                 "STRASSE",
                                 "a@b",
                                 "a`b",
                                 "x[y",
                                 "x{y",
                                 "Name",
                                 "Nam",
                                 ""};
    // The empty name is asked for but not stored, so it must be found in none of the documents.
    for (const char* stored : names) {
        const QString s = QString::fromUtf8(stored);
        if (s.isEmpty())
            continue;
        // The mark makes the parser read UTF-8; names such as the one with the Kelvin sign have no
        // Windows-1251 form.
        const IniDocument d =
            IniDocument::Parse(QByteArray("\xEF\xBB\xBF") + (u'[' + s + "]\r\nk=v\r\n").toUtf8());
        for (const char* asked : names) {
            const QString a = QString::fromUtf8(asked);
            // The expected answer comes from folding both names in full, so a new entry in the
            // list is checked against all the others without more work.
            EXPECT_EQ(d.HasSection(a), s.toCaseFolded() == a.toCaseFolded())
                << stored << " / " << asked;
        }
    }
    // The key names of a record's table are ASCII; the file's may be anything.
    const char* const tableNames[] = {"Kind", "Size", "TBL1", "a@b", "x[y", "Name"};
    for (const char* name : tableNames)
        for (const char* asked : names) {
            const QString a = QString::fromUtf8(asked);
            // Here the name from the file is UTF-16 and the table's is Latin-1, and the comparison
            // must agree with QString's own across the two types.
            EXPECT_EQ(SameKeyName(a, QLatin1StringView(name)),
                      a.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
                << name << " / " << asked;
        }
}

// A record reads the key a lookup of its name finds: the first line of that name in any case.
TEST(IniDocument, ARecordReadsWhatALookupOfEachKeyFinds) {
    struct Record {
        QString kind, size;
        int count = 0;
    };
    // Ties a key name to the member it fills. The member's type decides how the text is read: as
    // it stands for a QString, as a profile integer for an int.
    const ProfileKey<Record> keys[] = {
        {"Kind", &Record::kind}, {"Size", &Record::size}, {"Count", &Record::count}};
    // The second text lists its keys in another order than the table and repeats one. In the
    // third, the line with the Kelvin sign comes before "Kind=plain" and so supplies the kind. The
    // fourth has names that are one step longer or shorter than a real key, and a key that is
    // commented out.
    const char* const texts[] = {
        "[R]\r\nKind=a\r\nSize=b\r\nCount=3\r\n",
        "[R]\r\nCOUNT=4\r\nsize=b\r\nkind=a\r\nKind=second\r\n",
        "[R]\r\n\u212Aind=kelvin\r\nKind=plain\r\n\u017Fize=long\r\n",
        "[R]\r\nKindly=x\r\nKin=y\r\n Count = 12 \r\n;Size=c\r\n",
        "[R]\r\nÉ=1\r\nSize=\"q\"\r\nCount=0x10\r\n",
    };
    for (const char* text : texts) {
        const IniDocument d = IniDocument::Parse("\xEF\xBB\xBF" + QByteArray(text));
        // The starting values occur in none of the texts, so a member that kept its default can be
        // told from one that was read.
        const Record r = ReadRecord(d, QStringLiteral("R"), Record{"-", "-", -1},
                                    std::span<const ProfileKey<Record>>(keys));
        EXPECT_EQ(r.kind, d.Value("R", "Kind").value_or("-")) << text;
        EXPECT_EQ(r.size, d.Value("R", "Size").value_or("-")) << text;
        // A missing key becomes empty text, which is no integer, so missing and unreadable counts
        // both end at -1.
        EXPECT_EQ(r.count, ParseProfileInteger(d.Value("R", "Count").value_or("")).value_or(-1))
            << text;
    }
}

// Three copies in three spellings, with another section between them that must stay.
TEST(IniDocument, EraseSectionTakesEveryCopyInAnyCase) {
    IniDocument d =
        Doc("[TBL1]\r\nName=a\r\n[Other]\r\nk=v\r\n[tbl1]\r\nName=b\r\n[Tbl1]\r\nx=1\r\n");
    d.EraseSection("TBL1");
    EXPECT_EQ(d.Serialize(), QByteArray("[Other]\r\nk=v\r\n"));
    // Had just the first copy gone, this lookup would now find the "Name=b" of the next one.
    EXPECT_EQ(d.Value("tbl1", "Name"), std::nullopt);
    // With all copies erased the section is made anew at the end, in the caller's spelling.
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
        // The empty document has no such key, and setting it there would be a real change, so the
        // step is skipped.
        if (const std::optional<QString> v = d.Value("S", "N"))
            d.SetValue("S", "N", *v); // the same value again
        // Erasing a key that is absent must not count as an edit either.
        d.EraseKey("S", "Missing");
        EXPECT_FALSE(d.Modified()) << c.name;
        EXPECT_EQ(d.Serialize(), c.bytes) << c.name;
    }
    IniDocument utf16 = IniDocument::Parse(cases[0].bytes);
    EXPECT_EQ(utf16.SourceEncoding(), IniDocument::Encoding::Utf16LeWithBom);
    EXPECT_EQ(utf16.Value("s", "n"), QStringLiteral("Т"));
    utf16.SetValue("S", "K", "1");
    // An edit keeps the mark and the UTF-16 form but rewrites the section with CRLF. Three lines
    // of five units each are 30 bytes, and the mark makes 32. The literal is split before the
    // digit because "\0" followed by "1" would be read as one octal escape.
    EXPECT_EQ(utf16.Serialize(), QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0N\0=\0\x22\x04\r\0\n\0K\0=\0"
                                            "1\0\r\0\n\0",
                                            32));
}

// Unedited sections are compared with their original line ends, so rewriting the whole document
// would show.
TEST(IniDocument, AnEditRewritesOnlyTheSectionsItTouches) {
    struct Case {
        const char* name;
        QByteArray before;
        std::function<void(IniDocument&)> edit;
        QByteArray after;
    };
    // The inner lambda copies what it needs, because it runs long after the parameters of this
    // call are gone.
    const auto set = [](const char* section, const char* key, QString value) {
        return [=](IniDocument& d) { d.SetValue(section, key, value); };
    };
    // In the first case B comes back with CRLF while A keeps LF and C keeps CR. A new section
    // after an unended line first ends that line, in the document's own encoding. In the last case
    // the new character forces the whole document into UTF-8, yet section A still keeps its LF.
    const Case cases[] = {
        {"OtherSectionsKeepTheirLineEnds", "[A]\nx=1\n[B]\ny=2\n[C]\rz=3", set("b", "y", "5"),
         "[A]\nx=1\n[B]\r\ny=5\r\n[C]\rz=3"},
        {"NewSectionAfterAnUnendedLastLine", "[A]\nx=1\n[B]\ny=2", set("N", "k", "v"),
         "[A]\nx=1\n[B]\ny=2\r\n[N]\r\nk=v\r\n"},
        {"EraseKeepsTheNeighbours", "top\n[A]\nx=1\n[B]\ny=2\n[C]\nz=3",
         [](IniDocument& d) { d.EraseSection("B"); }, "top\n[A]\nx=1\n[C]\nz=3"},
        {"EraseTheLastThenAppend", "[A]\nx=1\n[B]\ny=2",
         [](IniDocument& d) {
             // The text now ends with the line end of "x=1", so the new header follows directly
             // and no extra line end is put in.
             d.EraseSection("B");
             d.SetValue("C", "z", "3");
         },
         "[A]\nx=1\n[C]\r\nz=3\r\n"},
        {"Utf8OnlyTheEditedSectionIsReencoded", QByteArray("\xEF\xBB\xBF[A]\nx=Т\n[B]\ny=Ж"),
         set("A", "x", QStringLiteral("Щ")), QByteArray("\xEF\xBB\xBF[A]\r\nx=Щ\r\n[B]\ny=Ж")},
        {"Utf16LeAppendAfterAnUnendedLine",
         QByteArray("\xFF\xFE[\0A\0]\0\n\0x\0=\0"
                    "1\0",
                    16),
         set("B", "y", "2"),
         QByteArray("\xFF\xFE[\0A\0]\0\n\0x\0=\0"
                    "1\0\r\0\n\0[\0B\0]\0\r\0\n\0y\0=\0"
                    "2\0\r\0\n\0",
                    40)},
        {"Windows1251ThatCannotHoldItMovesWhole", "[A]\nx=\xD2\n[B]\ny=1\n",
         set("B", "y", QStringLiteral("中")), QByteArray("\xEF\xBB\xBF[A]\nx=Т\n[B]\r\ny=中\r\n")},
    };
    for (const Case& c : cases) {
        IniDocument d = IniDocument::Parse(c.before);
        c.edit(d);
        EXPECT_EQ(d.Serialize(), c.after) << c.name;
    }
}

TEST(IniDocument, FindsHeadersWhateverBlanksComeFirst) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList sections;
    };
    // Byte 0xA0 is a no-break space in Windows-1251, and E3 80 80 is the ideographic space in
    // UTF-8; both count as blanks before a header. A bracket that is not the first visible
    // character of its line, or is not closed, makes no header. An empty name between brackets is
    // still a section.
    const Case cases[] = {
        {"AsciiBlanks", " \t[A] ; note\n\v\f[B]\n", {"A", "B"}},
        {"Windows1251NoBreakSpace", "\xA0[A]\nx=1\n", {"A"}},
        {"Utf8IdeographicSpace", QByteArray("\xEF\xBB\xBF\xE3\x80\x80[A]\n"), {"A"}},
        {"Utf16LeBlank", QByteArray("\xFF\xFE \0[\0A\0]\0", 10), {"A"}},
        {"NotHeaders", "x[A]\n;[B]\n[\nK=[D]\n", {}},
        {"EmptyName", "[]C\n", {""}},
        {"CarriageReturnsOnly", "[A]\rx=1\r[B]\ry=2", {"A", "B"}},
        // Only the file's first U+FEFF is a byte-order mark; one further on is text.
        {"Utf8MarkInsideIsText", QByteArray("\xEF\xBB\xBF[A]\n\xEF\xBB\xBF[B]\n"), {"A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniDocument::Parse(c.bytes).Sections(), c.sections) << c.name;
    const IniDocument d = IniDocument::Parse("\xA0[A]\r\nx=1\r\n");
    // The header behind the no-break space has to work for a lookup as well as for the listing.
    EXPECT_EQ(d.Value("a", "X"), QStringLiteral("1"));
}

TEST(IniDocument, AgreesWithAnEagerReadingBeforeAndAfterAnEdit) {
    // Headers repeat in different case and with blanks, and keys repeat too, so random texts often
    // hold duplicates.
    const QStringList fragments = {"[A]",   "[a]", " [B] ", "[C];c", "x=1",   "X = 2",   "y='q'",
                                   "; x=9", "",    "junk",  "z=Ж",   "\t[B]", "y=\"w\"", "=v"};
    const QStringList lineEnds = {"\n", "\r\n", "\r"};
    // No fragment opens a section "D", so picking it makes the edit create one.
    const QStringList names = {"A", "B", "C", "D"};
    const QStringList keys = {"x", "y", "z"};
    // The fixed seed lets a failing text turn up again on the next run.
    std::mt19937 random(13);
    const auto pick = [&](const QStringList& from) {
        // The remainder needs a list that is not empty.
        return from[qsizetype(random() % std::uint32_t(from.size()))];
    };
    for (int round = 0; round < 400; ++round) {
        QString text;
        // Up to 11 lines, possibly none, so the empty document is drawn too.
        for (int i = int(random() % 12); i > 0; --i)
            text += pick(fragments) + pick(lineEnds);
        // About half the texts finish with a line that has no line end.
        if (random() % 2)
            text += pick(fragments);
        const int form = int(random() % 3);
        // The first form is written as Latin-1, which has no such letter. The swap has to come
        // before the model is built, so that both readings see the same text.
        if (form == 0)
            text.replace(QStringLiteral("Ж"), QStringLiteral("J")); // ASCII is Windows-1251 too
        // The two Unicode forms get their mark by hand, since neither conversion adds one.
        const QByteArray bytes =
            form == 0   ? text.toLatin1()
            : form == 1 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                        : QByteArray("\xFF\xFE") +
                              QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text));
        std::vector<ModelSection> model = Model(text);
        IniDocument d = IniDocument::Parse(bytes);
        QStringList modelNames;
        for (const ModelSection& s : model)
            modelNames << s.name;
        // Stops here on a difference, since lookups in sections that do not match would say
        // little.
        ASSERT_EQ(d.Sections(), modelNames) << text.toStdString();
        for (const QString& section : names)
            for (const QString& key : keys)
                ASSERT_EQ(d.Value(section, key), ModelValue(model, section, key))
                    << text.toStdString() << " " << section.toStdString() << key.toStdString();

        const QString section = pick(names), key = pick(keys);
        d.SetValue(section, key, QStringLiteral("new"));
        // The answers after the edit come from the written bytes, so a mistake in writing shows as
        // well as one in memory.
        const IniDocument again = IniDocument::Parse(d.Serialize());
        for (const QString& s : names)
            for (const QString& k : keys) {
                // Both sides come from the same lists, so a plain comparison finds the edited key.
                // The other eleven must answer as the model did before the edit.
                const bool edited = s == section && k == key;
                EXPECT_EQ(again.Value(s, k), edited ? std::optional<QString>(QStringLiteral("new"))
                                                    : ModelValue(model, s, k))
                    << text.toStdString() << " set " << section.toStdString() << key.toStdString();
            }
    }
}

// A U+FEFF that starts a line inside a UTF-8 file is text: a write keeps it, and the line reads
// back as it was (a line of two marks once lost one and turned into a header).
TEST(IniDocument, AMarkInsideAUtf8FileSurvivesAWrite) {
    // Two marks and then a header's text: the line starts with a character that is not a blank, so
    // it opens no section.
    const QByteArray marks("\xEF\xBB\xBF\xEF\xBB\xBF[B]");
    IniDocument ini = IniDocument::Parse(QByteArray("\xEF\xBB\xBF[A]\n") + marks + "\nx=1\n");
    ASSERT_EQ(ini.Sections(), QStringList{QStringLiteral("A")});
    // The marked line lies inside section A, so this edit makes it part of what is rewritten.
    ini.SetValue(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2"));
    const QByteArray written = ini.Serialize();
    EXPECT_TRUE(written.contains(marks)) << written.toHex().toStdString();
    const IniDocument again = IniDocument::Parse(written);
    EXPECT_EQ(again.Sections(), QStringList{QStringLiteral("A")});
    // The key after the marked line still belongs to A, which shows that "[B]" did not become a
    // header.
    EXPECT_EQ(again.Value(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(again.Value(QStringLiteral("A"), QStringLiteral("y")), QStringLiteral("2"));
}

// A UTF-16 file that ends in half a unit: a section added after it must stay readable.
TEST(IniDocument, AUtf16FileCutInAUnitStaysAlignedAfterAnEdit) {
    QStringEncoder encode(QStringEncoder::Utf16LE);
    // The last byte is the first half of a CR unit, which leaves the file with an odd number of
    // bytes.
    const QByteArray bytes =
        QByteArray("\xFF\xFE", 2) + QByteArray(encode(u"[A]\r\nk=v\r\nx=1")) + '\x0D';
    IniDocument ini = IniDocument::Parse(bytes);
    // Text put directly after the odd byte would be shifted by one, and each unit of it would be
    // made of halves of two characters.
    ini.SetValue(QStringLiteral("Param1"), QStringLiteral("TCPReadTimeout"),
                 QStringLiteral("1000"));
    const IniDocument again = IniDocument::Parse(ini.Serialize());
    // The key before the cut must be intact too; the cut line itself is not checked.
    EXPECT_EQ(again.Value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(again.Value(QStringLiteral("Param1"), QStringLiteral("TCPReadTimeout")),
              QStringLiteral("1000"));
}
