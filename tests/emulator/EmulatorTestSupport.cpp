/*
 * Turns tagged text into a started run, collects its pictures as text, and draws the expected
 * pictures straight from glyph tables, so a test compares two strings. A picture line is eight
 * rows of '.' and '#', each ended by a newline; Line produces that form, DotRow takes one row out
 * of it and FromRows joins rows again.
 */
#include "EmulatorTestSupport.h"

#include <QStringList>

#include "emulator/CapturedMessage.h"
#include "messages/CodePage.h"
#include "messages/TaggedText.h"

namespace ornivel::test {

QDateTime SundayMorning() {
    return {QDate(2024, 12, 29), QTime(9, 5)};
}

std::unique_ptr<EmulatorRun8> StartRun(const char* tagged, int boardType, int widthDots, int rows,
                                       const QDateTime& at) {
    auto run = std::make_unique<EmulatorRun8>(
        LoadMessage(ParseTaggedText(QString::fromUtf8(tagged)), boardType), widthDots, boardType,
        rows, [at] { return at; });
    run->Start();
    return run;
}

std::vector<QString> PlayFrames(EmulatorRun8& run, int n) {
    std::vector<QString> out;
    for (int i = 0; i < n; ++i) {
        // A frame that draws nothing adds no entry, so the result may hold fewer than n pictures.
        if (run.Frame())
            out.push_back(AsciiArt(run.Picture()));
    }
    return out;
}

std::vector<QString> Distinct(const std::vector<QString>& pictures) {
    std::vector<QString> out;
    for (const QString& p : pictures) {
        if (out.empty() || out.back() != p)
            out.push_back(p);
    }
    return out;
}

QString Line(int widthDots, const QByteArray& oem, int start, const GlyphTable& glyphs, int pitch) {
    QString out;
    for (int r = 0; r < 8; ++r) {
        QString row(widthDots, u'.');
        for (int i = 0; i < oem.size(); ++i) {
            const auto& glyph = glyphs[std::uint8_t(oem[i])];
            for (int col = 0; col < pitch; ++col) {
                const int dot = start + i * pitch + col;
                // Bit pitch - 1 is the leftmost column: at pitch 6, column 0 reads bit 5. Dots
                // beyond either edge are dropped, so start may be negative.
                if (dot >= 0 && dot < widthDots && ((glyph[r] >> (pitch - 1 - col)) & 1))
                    row[dot] = u'#';
            }
        }
        out += row + u'\n';
    }
    return out;
}

QString BlankLine(int widthDots) {
    return Line(widthDots, {}, 0);
}

QString DotRow(const QString& line, int row) {
    return line.split(u'\n').at(row);
}

QString FromRows(const std::vector<QString>& rows) {
    QString out;
    for (const QString& r : rows)
        out += r + u'\n';
    return out;
}

} // namespace ornivel::test
