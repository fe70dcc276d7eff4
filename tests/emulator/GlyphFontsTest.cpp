/*
 * Checks the font loader against folders filled with synthetic files, then against the real font
 * files. A test writes known bytes into a temporary folder, calls LoadAll on a list of folders and
 * reads glyph rows and widths back, so an expected value can be traced to a byte offset. LoadAll
 * returns an empty optional on success and a description of the failure otherwise. WriteAll has to
 * run before a test replaces or removes single files, because it rewrites the whole set.
 */
#include "emulator/GlyphFonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

using namespace ornivel;

namespace {

// ASSERT_TRUE returns from the enclosing function, which must be void. A failed write is therefore
// recorded and leaves this helper, but the calling test goes on.
void Write(const QString& dir, const char* name, const QByteArray& bytes) {
    ASSERT_TRUE(test::WriteFileBytes(QDir(dir).filePath(QString::fromLatin1(name)), bytes));
}

// Every file at its full size, every byte 0x11.
void WriteAll(const QString& dir) {
    for (const FontFileInfo& info : FontFiles())
        Write(dir, info.name, QByteArray(info.readLimit, char(0x11)));
}

// Lays out glyph bytes followed by a 256-byte width table indexed by character code. With 8192
// glyph bytes the width of 'a' (97) lands at offset 8289. Characters not listed keep width 0,
// which the tests use as an unusable width.
QByteArray WithWidths(int glyphBytes, std::initializer_list<std::pair<int, int>> widths) {
    QByteArray b(glyphBytes + 256, char(0));
    for (auto [c, w] : widths)
        b[glyphBytes + c] = char(w);
    return b;
}

} // namespace

TEST(GlyphFonts, ReadsUpToTheLimitAndNormalisesWidths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteAll(dir.path());
    Write(dir.path(), "fonts3.bin", WithWidths(8192, {{'a', 5}, {'b', 20}, {'c', 16}}));
    Write(dir.path(), "fonts1.bin", WithWidths(2048, {{'a', 12}, {'b', 20}, {'c', 1}}));
    // A 12x16 glyph takes 32 bytes, so 256 of them fill 8192. The last row of character 255 starts
    // at 255 * 32 + 15 * 2 = 8190, and the 808 bytes after offset 8191 are surplus that must not
    // upset the load.
    QByteArray longFile(9000, char(0x22));
    longFile[8190] = char(0x0F);
    longFile[8191] = char(0xFF);
    Write(dir.path(), "font12x16.bin", longFile);
    Write(dir.path(), "font8x8.bin", QByteArray(100, char(0x33)));

    GlyphFonts f;
    ASSERT_FALSE(f.LoadAll({dir.path()}).has_value());
    struct Case {
        FontFile file;
        std::uint8_t c;
        int width;
    };
    // 'b' has 20 and 'd' has 0 in both width tables, and both fall back to 16 in Fonts3 and 8 in
    // Fonts1. Fonts1 still keeps 12, so its upper bound is not its default of 8. The last four
    // entries have fixed widths, whatever the 0x11 filling is.
    const Case widths[] = {
        {FontFile::Fonts3, 'a', 5},     {FontFile::Fonts3, 'b', 16},
        {FontFile::Fonts3, 'c', 16},    {FontFile::Fonts3, 'd', 16},
        {FontFile::Fonts1, 'a', 12},    {FontFile::Fonts1, 'b', 8},
        {FontFile::Fonts1, 'c', 1},     {FontFile::Fonts1, 'd', 8},
        {FontFile::Font6x8, 'a', 6},    {FontFile::Font16x16, 'a', 16},
        {FontFile::Font12x16, 'a', 12}, {FontFile::Font14x16, 'a', 14},
    };
    for (const Case& c : widths)
        EXPECT_EQ(f.Width(c.file, c.c), c.width) << InfoOf(c.file).name << " " << c.c;
    // The byte at the lower offset is the high half of the row: 0x0F then 0xFF gives 0x0FFF.
    EXPECT_EQ(f.Row16(FontFile::Font12x16, 255, 15), 0x0FFF); // the last bytes within the limit
    EXPECT_EQ(f.Row16(FontFile::Font12x16, 0, 0), 0x2222);
    EXPECT_EQ(f.Row8(FontFile::Font8x8, 12, 3), 0x33); // byte 99
    EXPECT_EQ(f.Row8(FontFile::Font8x8, 12, 4), 0);    // past the short file
}

TEST(GlyphFonts, AWidthTableMissingFromTheFileKeepsItsDefault) {
    QTemporaryDir dir;
    WriteAll(dir.path());
    // The file ends exactly where its width table would start: 256 glyphs of 32 bytes here, and of
    // 8 bytes in the 8-row file below. The load still has to succeed.
    Write(dir.path(), "fonts3.bin", QByteArray(8192, char(0x7F)));
    Write(dir.path(), "fontv1.bin", QByteArray(2048, char(0x7F)));
    GlyphFonts f;
    ASSERT_FALSE(f.LoadAll({dir.path()}).has_value());
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(f.Width(FontFile::Fonts3, std::uint8_t(c)), 16) << c;
        ASSERT_EQ(f.Width(FontFile::FontV1, std::uint8_t(c)), 8) << c;
    }
}

TEST(GlyphFonts, AMissingFileStopsTheLoadAndNamesIt) {
    // Each file takes a turn as the missing one, with a new folder and a new GlyphFonts, so rows
    // loaded in an earlier turn cannot hide a failure.
    for (const FontFileInfo& missing : FontFiles()) {
        QTemporaryDir dir;
        WriteAll(dir.path());
        ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(QString::fromLatin1(missing.name))));
        GlyphFonts f;
        const auto failure = f.LoadAll({dir.path()});
        ASSERT_TRUE(failure.has_value()) << missing.name;
        EXPECT_EQ(failure->fileName, QString::fromLatin1(missing.name));
        EXPECT_EQ(failure->Text(), QStringLiteral(" Файл ") + QString::fromLatin1(missing.name) +
                                       QStringLiteral(" не найден. "));
        EXPECT_EQ(FontLoadFailure::Caption(), QStringLiteral(" Ошибка открытия файла."));
        // Nothing after the missing file was read; what came before was.
        bool after = false;
        // This relies on FontFiles() listing the files in the order LoadAll reads them. Row 0 of
        // character 0 starts at the first byte in either glyph size, so Row8 serves for the 16-row
        // fonts too.
        for (const FontFileInfo& info : FontFiles()) {
            if (info.id == missing.id) {
                after = true;
                continue;
            }
            EXPECT_EQ(f.Row8(info.id, 0, 0), after ? 0 : 0x11)
                << missing.name << " then " << info.name;
        }
    }
}

TEST(GlyphFonts, SearchPathOrderAndFirstFolderWins) {
    // The first folder is used as it is, while the data folders get "/fonts" appended. The
    // program's folder is replaced by its sibling: /opt/ornivel/bin leads to
    // /opt/ornivel/share/ornivel/fonts.
    EXPECT_EQ(FontSearchPath(QStringLiteral("/work"), QStringLiteral("/usr/share/ornivel"),
                             QStringLiteral("/opt/ornivel/bin"), QStringLiteral("/src/data")),
              QStringList({QStringLiteral("/work"), QStringLiteral("/usr/share/ornivel/fonts"),
                           QStringLiteral("/opt/ornivel/share/ornivel/fonts"),
                           QStringLiteral("/src/data/fonts")}));
    // Empty arguments add no entry to the list.
    EXPECT_EQ(FontSearchPath(QStringLiteral("/work"), QString(), QString(), QString()),
              QStringList({QStringLiteral("/work")}));

    // The search is made per file, not per folder: the current folder holds one font and the rest
    // come from the installed one. The installed folder has font16x16.bin as well, filled with
    // 0x11, so reading 0x4444 proves that the earlier folder wins.
    QTemporaryDir current, installed;
    WriteAll(installed.path());
    Write(current.path(), "font16x16.bin", QByteArray(8192, char(0x44)));
    GlyphFonts f;
    ASSERT_FALSE(f.LoadAll({current.path(), installed.path()}).has_value());
    EXPECT_EQ(f.Row16(FontFile::Font16x16, 'A', 0), 0x4444); // from the current folder
    EXPECT_EQ(f.Row16(FontFile::Font12x16, 'A', 0), 0x1111); // from the installed folder
}

TEST(GlyphFonts, TheShippedFilesLoad) {
    GlyphFonts f;
    ASSERT_FALSE(f.LoadAll({QStringLiteral(ORNIVEL_TEST_FONTS_DIR)}).has_value());
    const std::uint8_t letterA = 'A';
    for (const FontFileInfo& info : FontFiles()) {
        // OR-ing the rows gathers every column the letter lights. Rows are right-aligned, so a
        // glyph of width 6 must stay below 1 << 6 = 64; a higher bit would be ink outside its
        // width.
        int ink = 0;
        for (int r = 0; r < info.rowsPerGlyph; ++r)
            ink |= info.rowsPerGlyph == 16 ? f.Row16(info.id, letterA, r)
                                           : f.Row8(info.id, letterA, r);
        EXPECT_NE(ink, 0) << info.name;
        EXPECT_LT(ink, 1 << f.Width(info.id, letterA)) << info.name;
    }
}
