/*
 * Finds, loads and reads the glyph tables of the emulator's fonts. One constant table describes
 * each file's layout, and clearing, loading and lookup all take their sizes from it. Every table
 * is brought to its full size before bytes are copied in, so a short or absent file leaves blank
 * glyphs and default widths, and lookups need no check for an empty table.
 */
#include "emulator/GlyphFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace ornivel {

namespace {

constexpr int kGlyphs = 256;

// The entries must stand in the order of the FontFile enumerators, because InfoOf() uses the
// enumerator as the index. The same order decides which missing file is reported first.
constexpr std::array<FontFileInfo, kFontFileCount> kFiles{{
    {FontFile::Font8x8, "font8x8.bin", FontSet::Dots8, 8, 2048, false, 8},
    {FontFile::Font6x8, "font6x8.bin", FontSet::Dots8, 8, 2048, false, 6},
    {FontFile::Fonts1, "fonts1.bin", FontSet::Dots8, 8, 2304, true, 8},
    {FontFile::Fonts2, "fonts2.bin", FontSet::Dots8, 8, 2304, true, 8},
    {FontFile::FontV1, "fontv1.bin", FontSet::Dots8, 8, 2304, true, 8},
    {FontFile::FontV2, "fontv2.bin", FontSet::Dots8, 8, 2304, true, 8},
    {FontFile::FontV3, "fontv3.bin", FontSet::Dots8, 8, 2304, true, 8},
    {FontFile::FontV4, "fontv4.bin", FontSet::Dots8, 8, 2304, true, 8},
    {FontFile::Font16x16, "font16x16.bin", FontSet::Dots16, 16, 8192, false, 16},
    {FontFile::Font12x16, "font12x16.bin", FontSet::Dots16, 16, 8192, false, 12},
    {FontFile::Font14x16, "font14x16.bin", FontSet::Dots16, 16, 8192, false, 14},
    {FontFile::Fonts3, "fonts3.bin", FontSet::Dots16, 16, 8448, true, 16},
}};

// A row takes one byte per 8 dots: 256 * 8 * 1 = 2048 for 8-dot fonts and 256 * 16 * 2 = 8192 for
// 16-dot ones. In a file with widths this is also the offset of its width table, and 256 more
// bytes give the read limits 2304 and 8448.
int GlyphBytes(const FontFileInfo& info) {
    return kGlyphs * info.rowsPerGlyph * (info.rowsPerGlyph / 8);
}

} // namespace

const std::array<FontFileInfo, kFontFileCount>& FontFiles() {
    return kFiles;
}

const FontFileInfo& InfoOf(FontFile f) {
    return kFiles[std::size_t(f)];
}

QString FontLoadFailure::Text() const {
    return QStringLiteral(" Файл ") + fileName + QStringLiteral(" не найден. ");
}

QString FontLoadFailure::Caption() {
    return QStringLiteral(" Ошибка открытия файла.");
}

QStringList FontSearchPath(const QString& currentDir, const QString& installedDataDir,
                           const QString& executableDir, const QString& sourceDataDir) {
    QStringList dirs;
    const auto add = [&dirs](const QString& d) {
        // Duplicates are found by comparing the text, so two spellings of one folder both stay in
        // the list.
        if (!d.isEmpty() && !dirs.contains(d))
            dirs.append(d);
    };
    add(currentDir);
    // The test comes before the suffix is added; an empty folder would otherwise become "/fonts"
    // and pass the check in add().
    if (!installedDataDir.isEmpty())
        add(installedDataDir + QStringLiteral("/fonts"));
    if (!executableDir.isEmpty())
        add(QDir::cleanPath(executableDir + QStringLiteral("/../share/ornivel/fonts")));
    if (!sourceDataDir.isEmpty())
        add(sourceDataDir + QStringLiteral("/fonts"));
    return dirs;
}

QStringList DefaultFontSearchPath() {
    // The executable's folder can be asked for only while an application object exists; without
    // one the empty string leaves that entry out.
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return FontSearchPath(QDir::currentPath(), QStringLiteral(ORNIVEL_DATA_DIR), exeDir,
                          QStringLiteral(ORNIVEL_SOURCE_DATA_DIR));
}

GlyphFonts::GlyphFonts() {
    for (const FontFileInfo& info : kFiles)
        Clear(info.id);
}

void GlyphFonts::Clear(FontFile f) {
    const FontFileInfo& info = InfoOf(f);
    std::vector<std::uint8_t>& t = tables_[std::size_t(f)];
    t.assign(std::size_t(info.readLimit), 0);
    if (info.hasWidths)
        std::fill(t.begin() + GlyphBytes(info), t.end(), info.baseWidth);
}

void GlyphFonts::SetTable(FontFile f, const std::vector<std::uint8_t>& bytes) {
    Clear(f);
    std::vector<std::uint8_t>& t = tables_[std::size_t(f)];
    // Bytes past the table's size are dropped, and positions the input does not reach keep the
    // values set by Clear().
    std::copy_n(bytes.begin(), std::min(bytes.size(), t.size()), t.begin());
}

std::optional<FontLoadFailure> GlyphFonts::LoadSet(FontSet set, const QStringList& searchPath) {
    // The whole set is cleared before any file is read, so after a failure no glyphs of an earlier
    // load remain: files read before the failure hold new data, the others are blank.
    for (const FontFileInfo& info : kFiles)
        if (info.set == set)
            Clear(info.id);
    for (const FontFileInfo& info : kFiles) {
        if (info.set != set)
            continue;
        const QString name = QString::fromLatin1(info.name);
        bool opened = false;
        for (const QString& dir : searchPath) {
            QFile file(QDir(dir).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            std::vector<std::uint8_t>& t = tables_[std::size_t(info.id)];
            // The read limit equals the table's size, so the copy cannot run past its end. The
            // first folder that opens the file settles the search, even if the file is short.
            const QByteArray bytes = file.read(info.readLimit);
            std::copy(bytes.begin(), bytes.end(), t.begin());
            opened = true;
            break;
        }
        if (!opened)
            return FontLoadFailure{name};
    }
    return std::nullopt;
}

std::optional<FontLoadFailure> GlyphFonts::LoadAll(const QStringList& searchPath) {
    // A failure in the 8-dot set returns at once and leaves the 16-dot tables as they were.
    if (auto failure = LoadSet(FontSet::Dots8, searchPath))
        return failure;
    return LoadSet(FontSet::Dots16, searchPath);
}

std::uint16_t GlyphFonts::Row16(FontFile f, std::uint8_t c, int r) const {
    // A glyph takes 32 bytes, two per row, so row 3 of character 65 starts at 2080 + 6 = 2086. The
    // font must be a 16-dot one and r within 0..15, as neither is checked here.
    const std::uint8_t* g = tables_[std::size_t(f)].data() + 32 * c + 2 * r;
    return std::uint16_t(g[0] << 8 | g[1]);
}

std::uint8_t GlyphFonts::Row8(FontFile f, std::uint8_t c, int r) const {
    return tables_[std::size_t(f)][std::size_t(8 * c + r)];
}

int GlyphFonts::Width(FontFile f, std::uint8_t c) const {
    const FontFileInfo& info = InfoOf(f);
    if (!info.hasWidths)
        return info.baseWidth;
    const int w = tables_[std::size_t(f)][std::size_t(GlyphBytes(info) + c)];
    // In a 16-dot font with widths, an entry of 12 is used as it is, while 0 or 17 gives 16.
    return w == 0 || w > 16 ? info.baseWidth : w;
}

} // namespace ornivel
