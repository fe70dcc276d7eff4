#include "emulator/GlyphTables.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "emulator/GlyphFonts.h"
#include "messages/CodePage.h"

using namespace ornivel;

namespace {

struct TableCase {
    const char* name;
    const GlyphTable* table;
    std::uint8_t usedBits; // the bits a glyph may light
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class Tables : public ::testing::TestWithParam<TableCase> {};

bool HasInk(const GlyphTable& t, int code) {
    for (const std::uint8_t b : t[std::size_t(code)])
        if (b)
            return true;
    return false;
}

// Latin letters, digits, the Russian alphabet with Ё and ё, in code page 866.
std::vector<int> LetterCodes() {
    std::vector<int> codes;
    for (int c = '0'; c <= '9'; ++c)
        codes.push_back(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        codes.insert(codes.end(), {c, c + 32});
    for (int c = 0x80; c <= 0xAF; ++c)
        codes.push_back(c);
    for (int c = 0xE0; c <= 0xF1; ++c)
        codes.push_back(c);
    return codes;
}

} // namespace

TEST_P(Tables, DrawEveryLetterAndDigitWithinTheirBits) {
    const TableCase& c = GetParam();
    for (const int code : LetterCodes())
        EXPECT_TRUE(HasInk(*c.table, code)) << "code " << code;
    for (const int code : {'.', ',', '!', '?', ':', '-', '(', ')'})
        EXPECT_TRUE(HasInk(*c.table, code)) << "code " << code;
    EXPECT_FALSE(HasInk(*c.table, ' '));
    EXPECT_TRUE(HasInk(*c.table, 14)) << "the special glyph";
    EXPECT_TRUE(HasInk(*c.table, kDegreeGlyph));
    for (int code = 0; code < 256; ++code)
        for (const std::uint8_t b : (*c.table)[std::size_t(code)])
            EXPECT_EQ(b & ~c.usedBits, 0) << "code " << code;
}

INSTANTIATE_TEST_SUITE_P(GlyphTables, Tables,
                         ::testing::Values(TableCase{"Font8x8", &kGlyphs8x8, 0xFF},
                                           // bit 0 is the gap between characters
                                           TableCase{"Font6x8", &kGlyphs6x8, 0x3E},
                                           TableCase{"Vertical1", &kGlyphsVertical1, 0xFF},
                                           TableCase{"Vertical2", &kGlyphsVertical2, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphTables, DegreeSignIsTheOneOfTheCodePage) {
    EXPECT_EQ(kGlyphs8x8[kDegreeGlyph], kGlyphs8x8[0xF8]);
    EXPECT_EQ(kGlyphs6x8[kDegreeGlyph], kGlyphs6x8[0xF8]);
}

// Turned a quarter turn counter-clockwise: the glyph's column k (counted from its right) becomes
// row k (+ offset) of the turned glyph, and the glyph's row y its column y.
TEST(GlyphTables, VerticalTablesAreTheGlyphsTurnedCounterClockwise) {
    for (int code = 0; code < 256; ++code) {
        const auto& g8 = kGlyphs8x8[std::size_t(code)];
        const auto& g6 = kGlyphs6x8[std::size_t(code)];
        const auto& v1 = kGlyphsVertical1[std::size_t(code)];
        const auto& v2 = kGlyphsVertical2[std::size_t(code)];
        for (int y = 0; y < 8; ++y) {
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ((v1[std::size_t(k)] >> (7 - y)) & 1, (g8[std::size_t(y)] >> k) & 1)
                    << "code " << code;
            for (int k = 0; k < 5; ++k) // the 5 ink columns, centred in rows 1..5
                ASSERT_EQ((v2[std::size_t(1 + k)] >> (7 - y)) & 1,
                          (g6[std::size_t(y)] >> (k + 1)) & 1)
                    << "code " << code;
        }
        EXPECT_EQ(v2[0] | v2[6] | v2[7], 0) << "code " << code;
    }
}

// The 8-dot font files of the 16-row emulator carry the same glyphs.
TEST(GlyphFontFiles, MatchTheBuiltInTables) {
    const auto read = [](const char* name) {
        QFile f(QStringLiteral(ORNIVEL_SOURCE_DIR "/data/fonts/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    const auto bytes = [](const GlyphTable& t) {
        return QByteArray(reinterpret_cast<const char*>(t.data()), 2048);
    };
    EXPECT_EQ(read("font8x8.bin"), bytes(kGlyphs8x8));
    // The 16-row emulator shows rows 0..6 of font6x8.bin: a glyph keeps its rows unless it has a
    // descender and a blank top row, which moves it up one row so the descender shows.
    const QByteArray six = read("font6x8.bin");
    ASSERT_EQ(six.size(), 2048);
    for (int code = 0; code < 256; ++code) {
        const auto& g = kGlyphs6x8[std::size_t(code)];
        const int from = g[7] != 0 && g[0] == 0 ? 1 : 0;
        for (int r = 0; r < 7; ++r)
            ASSERT_EQ(std::uint8_t(six[code * 8 + r]), g[std::size_t(r + from)]) << "code " << code;
    }
    EXPECT_EQ(read("fontv1.bin").left(2048), bytes(kGlyphsVertical1));
    EXPECT_EQ(read("fontv2.bin").left(2048), bytes(kGlyphsVertical2));
    for (const char* name :
         {"fonts1.bin", "fonts2.bin", "fontv1.bin", "fontv2.bin", "fontv3.bin", "fontv4.bin"}) {
        const QByteArray f = read(name);
        ASSERT_EQ(f.size(), 2304) << name;
        for (int code = 0; code < 256; ++code) {
            const int width = std::uint8_t(f[2048 + code]);
            ASSERT_GE(width, 1) << name;
            ASSERT_LE(width, 9) << name;
        }
    }
    // Proportional glyphs start at bit (width - 1) and keep one dark column on their right.
    const QByteArray prop = read("fonts1.bin");
    const int wA = std::uint8_t(prop[2048 + 'A']);
    std::uint8_t used = 0;
    for (int r = 0; r < 8; ++r)
        used |= std::uint8_t(prop['A' * 8 + r]);
    EXPECT_EQ(used >> (wA - 1), 1);
    EXPECT_EQ(used & 1, 0);
}

namespace {

// What an operator sees of one glyph: its width and the rows the emulator draws.
using GlyphLook = std::vector<int>;

struct GlyphSource {
    const char* name;
    std::function<GlyphLook(std::uint8_t)> look;
};

void PrintTo(const GlyphSource& s, std::ostream* os) {
    *os << s.name;
}

GlyphLook BuiltIn(const GlyphTable& t, std::uint8_t c) {
    return {t[c].begin(), t[c].end()};
}

const GlyphFonts& FontsFromTheSourceTree() {
    static const GlyphFonts fonts = [] {
        GlyphFonts f;
        const auto failure = f.LoadAll({QStringLiteral(ORNIVEL_SOURCE_DIR "/data/fonts")});
        EXPECT_FALSE(failure.has_value());
        return f;
    }();
    return fonts;
}

GlyphSource FileSource(FontFile file) {
    return {InfoOf(file).name, [file](std::uint8_t c) {
                const GlyphFonts& f = FontsFromTheSourceTree();
                const FontFileInfo& info = InfoOf(file);
                GlyphLook look{f.Width(file, c)};
                // font6x8.bin: the emulator draws glyph rows 0..6 only
                const int rows = file == FontFile::Font6x8 ? 7 : info.rowsPerGlyph;
                for (int r = 0; r < rows; ++r)
                    look.push_back(info.rowsPerGlyph == 16 ? f.Row16(file, c, r)
                                                           : f.Row8(file, c, r));
                return look;
            }};
}

class LetterShapes : public ::testing::TestWithParam<GlyphSource> {};

} // namespace

// Every Russian capital and small letter has a glyph of its own, Ё apart from Е and Й from И;
// a Russian letter looks like a Latin one only where the two alphabets draw them the same.
TEST_P(LetterShapes, EveryRussianLetterIsDistinct) {
    const auto& look = GetParam().look;
    const QString russian = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                                           "абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    const QString twins = QStringLiteral("АAВBЕEКKМMНHОOРPСCТTХXаaеeоoрpсcуyхx");
    const auto mayLookAlike = [&](QChar cyrillic, char latin) {
        for (qsizetype i = 0; i < twins.size(); i += 2)
            if (twins[i] == cyrillic && twins[i + 1] == QLatin1Char(latin))
                return true;
        return false;
    };
    for (qsizetype i = 0; i < russian.size(); ++i) {
        const GlyphLook mine = look(codepage::UnicodeToOem(russian[i].unicode()));
        for (qsizetype j = i + 1; j < russian.size(); ++j)
            EXPECT_NE(mine, look(codepage::UnicodeToOem(russian[j].unicode())))
                << QString(russian[i]).toStdString() << " and "
                << QString(russian[j]).toStdString();
        for (char latin = 'A'; latin <= 'z'; ++latin) {
            if (!std::isalpha(static_cast<unsigned char>(latin)) || mayLookAlike(russian[i], latin))
                continue;
            EXPECT_NE(mine, look(std::uint8_t(latin)))
                << QString(russian[i]).toStdString() << " and " << latin;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    GlyphTables, LetterShapes,
    ::testing::Values(
        GlyphSource{"Builtin8x8", [](std::uint8_t c) { return BuiltIn(kGlyphs8x8, c); }},
        GlyphSource{"Builtin6x8", [](std::uint8_t c) { return BuiltIn(kGlyphs6x8, c); }},
        GlyphSource{"BuiltinVertical1",
                    [](std::uint8_t c) { return BuiltIn(kGlyphsVertical1, c); }},
        GlyphSource{"BuiltinVertical2",
                    [](std::uint8_t c) { return BuiltIn(kGlyphsVertical2, c); }},
        FileSource(FontFile::Font8x8), FileSource(FontFile::Font6x8), FileSource(FontFile::Fonts1),
        FileSource(FontFile::Fonts2), FileSource(FontFile::FontV1), FileSource(FontFile::FontV2),
        FileSource(FontFile::FontV3), FileSource(FontFile::FontV4), FileSource(FontFile::Font16x16),
        FileSource(FontFile::Font12x16), FileSource(FontFile::Font14x16),
        FileSource(FontFile::Fonts3)),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// The 8-row temperature field sends glyph codes 2 and 5: they read as the digits.
TEST(GlyphTables, TemperatureDigitsAreTheDigits) {
    for (const GlyphTable* t : {&kGlyphs8x8, &kGlyphs6x8, &kGlyphsVertical1, &kGlyphsVertical2}) {
        EXPECT_EQ((*t)[2], (*t)['2']);
        EXPECT_EQ((*t)[5], (*t)['5']);
    }
}
