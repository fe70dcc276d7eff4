#pragma once
// The font of a document's plain text, as its RTF file names it: read with the document and
// written back with it, so a document saved again keeps its font and size. Effect characters
// always carry the font "HG_EFF" and take no part in this.

#include <QString>

namespace ornivel {

// The font size an RTF document may state, in half-points (\fs); others fall back to the default.
inline constexpr int kMinFontHalfPoints = 2;
inline constexpr int kMaxFontHalfPoints = 3276;

struct TextFont {
    QString name = QStringLiteral("Tahoma");
    int halfPoints = 16; // 8 pt, the editor's own font

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

} // namespace ornivel
