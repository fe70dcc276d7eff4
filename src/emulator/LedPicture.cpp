/*
 * Builds the text row by row, reserving columns + 1 characters for each because the newline needs
 * room too.
 */
#include "emulator/LedPicture.h"

namespace ornivel {

QString AsciiArt(const LedPicture& picture) {
    QString out;
    out.reserve((picture.columns + 1) * picture.rows);
    for (int r = 0; r < picture.rows; ++r) {
        for (int c = 0; c < picture.columns; ++c)
            out.append(picture.At(r, c) ? u'#' : u'.');
        out.append(u'\n');
    }
    return out;
}

} // namespace ornivel
