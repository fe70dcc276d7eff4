#pragma once
// Helpers of the emulator tests: running a message frame by frame and drawing the pictures
// expected of it independently of the engine (glyphs placed at a given dot).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

#include "emulator/EmulatorRun8.h"
#include "emulator/GlyphTables.h"

namespace ornivel::test {

// A Sunday, 9:05 in the morning.
QDateTime SundayMorning();

// A started run of tagged text on a board of widthDots dots, its clock standing at `at`.
std::unique_ptr<EmulatorRun8> StartRun(const char* tagged, int boardType, int widthDots,
                                       int rows = 1, const QDateTime& at = SundayMorning());

// The pictures after each of the next n frames (text form, rows stacked).
std::vector<QString> PlayFrames(EmulatorRun8& run, int n);

// The same pictures with each run of equal neighbours kept once.
std::vector<QString> Distinct(const std::vector<QString>& pictures);

// One 8-dot line of widthDots: the code page 866 characters of `oem`, each `pitch` dots wide
// (glyph bits pitch-1 .. 0 of `glyphs`), the first one's leftmost column at dot `start`.
QString Line(int widthDots, const QByteArray& oem, int start, const GlyphTable& glyphs = kGlyphs8x8,
             int pitch = 8);
QString BlankLine(int widthDots);

// One dot row (0..7) of a line picture.
QString DotRow(const QString& line, int row);
// The line picture with dot rows taken from `rows` (8 entries).
QString FromRows(const std::vector<QString>& rows);

} // namespace ornivel::test
