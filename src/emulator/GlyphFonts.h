#pragma once
// The twelve glyph font files of the 16-row emulator: eight 8-dot fonts for the two lines of a
// board in two-line mode and four 16-dot fonts for a board used as one line. Raw tables indexed
// by the code page 866 character code, read with their size limits; width tables of the
// proportional fonts are normalised on access. Loading does no UI: a failure comes back as the
// file name with the text and caption of the message box the window shows. Not thread-safe;
// one owner (the emulator window, a test or the command line).

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ornivel {

enum class FontFile {
    Font8x8,
    Font6x8,
    Fonts1,
    Fonts2,
    FontV1,
    FontV2,
    FontV3,
    FontV4,
    Font16x16,
    Font12x16,
    Font14x16,
    Fonts3,
};
inline constexpr int kFontFileCount = 12;

enum class FontSet { Dots8, Dots16 };

struct FontFileInfo {
    FontFile id;
    const char* name;       // bare file name, e.g. "font8x8.bin"
    FontSet set;            // which set loads it
    int rowsPerGlyph;       // 8 or 16
    int readLimit;          // bytes read at most: 2048, 2304, 8192 or 8448
    bool hasWidths;         // a 256-byte width table follows the glyphs
    std::uint8_t baseWidth; // fixed width, or the default of the width table
};

// The files in the order they are read: the 8-dot set first, then the 16-dot set.
const std::array<FontFileInfo, kFontFileCount>& FontFiles();
const FontFileInfo& InfoOf(FontFile f);

// Why a set could not be loaded; the window shows Text() in a box captioned Caption().
struct FontLoadFailure {
    QString fileName;
    QString Text() const;     // " Файл <name> не найден. "
    static QString Caption(); // " Ошибка открытия файла."
};

// Folders searched for each font file, in order: the current directory first, then the
// installed data folder, the data folder beside the executable (../share/ornivel/fonts) and the
// source tree's data/fonts for a run from the build tree. Empty entries are left out.
QStringList FontSearchPath(const QString& currentDir, const QString& installedDataDir,
                           const QString& executableDir, const QString& sourceDataDir);
// The search path of this process (current directory, compiled-in folders, executable folder).
QStringList DefaultFontSearchPath();

class GlyphFonts {
public:
    GlyphFonts();

    // Clears the set's tables (widths to their default), then reads its files in order from
    // the first folder of searchPath that opens each; stops at the first file none opens.
    std::optional<FontLoadFailure> LoadSet(FontSet set, const QStringList& searchPath);
    // Both sets, 8-dot first, as the emulator window does on activation.
    std::optional<FontLoadFailure> LoadAll(const QStringList& searchPath);

    // Row r of glyph c of a 16-dot font: high byte * 256 + low byte; bit w-1 is the leftmost.
    std::uint16_t Row16(FontFile f, std::uint8_t c, int r) const;
    // Row r of glyph c of an 8-dot font; bit w-1 is the leftmost (bits above 7 are dark).
    std::uint8_t Row8(FontFile f, std::uint8_t c, int r) const;
    // Width of glyph c in dots: the fixed width, or the width table entry where 0 and values
    // above 16 count as the set's default (16 for 16-dot fonts, 8 for 8-dot fonts).
    int Width(FontFile f, std::uint8_t c) const;

    // Replaces a table from memory, with the same rules as reading a file of those bytes.
    void SetTable(FontFile f, const std::vector<std::uint8_t>& bytes);

private:
    void Clear(FontFile f);
    std::array<std::vector<std::uint8_t>, kFontFileCount> tables_;
};

} // namespace ornivel
