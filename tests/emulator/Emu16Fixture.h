#pragma once
// Small synthetic fonts and a driver for the 16-row engine tests. Every drawn glyph of the
// 16-dot fonts has a top marker (its two leftmost dots on row 0), a body (rows 1..14, all
// columns but the last) and a bottom marker (two dots at columns w-3, w-2 on row 15), so a
// picture shows where each letter sits and which way up it arrived.

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/StringEmu16Engine.h"
#include "messages/TaggedText.h"

namespace ornivel::test {

inline constexpr std::uint8_t kFull12 = '1';   // 12-dot glyph of rows 0x0FFF
inline constexpr std::uint8_t kHidden12 = '2'; // 12-dot glyph of rows 0xF000
inline constexpr std::uint8_t kNarrow = 'i';   // 4 dots wide in the proportional font
inline constexpr std::uint8_t kWidth20 = 'W';  // width byte 20 in both proportional fonts

// Rows of a w-dot synthetic glyph (16-row fonts).
inline std::uint16_t LetterRow(int w, int r) {
    if (r == 0)
        return std::uint16_t(3u << (w - 2));
    if (r == 15)
        return std::uint16_t(3u << 1);
    return std::uint16_t(((1u << w) - 1) & ~1u);
}

inline GlyphFonts SyntheticFonts() {
    GlyphFonts f;
    std::vector<std::uint8_t> f16(8192), f12(8192), f3(8448), f8(2048), f6(2048), fs1(2304);
    for (int c = 0x21; c < 256; ++c) {
        const int w3 = c == kNarrow ? 4 : 16;
        for (int r = 0; r < 16; ++r) {
            std::uint16_t v16 = LetterRow(16, r);
            std::uint16_t v12 = LetterRow(12, r);
            if (c == kFull12)
                v12 = 0x0FFF;
            if (c == kHidden12)
                v12 = 0xF000;
            const std::uint16_t v3 = LetterRow(w3, r);
            for (auto [table, v] : {std::pair{&f16, v16}, {&f12, v12}, {&f3, v3}}) {
                (*table)[std::size_t(32 * c + 2 * r)] = std::uint8_t(v >> 8);
                (*table)[std::size_t(32 * c + 2 * r + 1)] = std::uint8_t(v);
            }
        }
        f3[std::size_t(8192 + c)] = std::uint8_t(c == kNarrow ? 4 : c == kWidth20 ? 20 : 0);
        for (int r = 0; r < 8; ++r) {
            f8[std::size_t(8 * c + r)] = r == 0 ? 0xC0 : r == 7 ? 0x06 : 0xFE;
            f6[std::size_t(8 * c + r)] = r == 7 ? 0xFF : 0x3E; // row 7 must never show
            fs1[std::size_t(8 * c + r)] = 0x0F;
        }
        fs1[std::size_t(2048 + c)] = std::uint8_t(c == kWidth20 ? 20 : 5);
    }
    f.SetTable(FontFile::Font16x16, f16);
    f.SetTable(FontFile::Font12x16, f12);
    f.SetTable(FontFile::Fonts3, f3);
    f.SetTable(FontFile::Font8x8, f8);
    f.SetTable(FontFile::Font6x8, f6);
    f.SetTable(FontFile::Fonts1, fs1);
    return f;
}

class EngineDriver {
public:
    explicit EngineDriver(const QString& tagged, int width = 128,
                          QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 5)))
        : fonts_(SyntheticFonts())
        , engine_(std::make_unique<StringEmu16Engine>(fonts_, width, [now] { return now; })) {
        engine_->Activate(ParseTaggedText(tagged));
        engine_->RenderShown(shown_);
    }

    StringEmu16Engine& Engine() { return *engine_; }
    int Frames() const { return frames_; }

    // One frame; the picture on screen changes only on frames that draw.
    bool Frame() {
        ++frames_;
        const bool drawn = engine_->RunFrame();
        if (drawn)
            engine_->RenderShown(shown_);
        return drawn;
    }
    void Run(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Runs until pred holds (checked after each frame); returns the frames run, or -1.
    int RunUntil(const std::function<bool()>& pred, int limit = 20000) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (pred())
                return i;
        }
        return -1;
    }

    // Row r of the picture on screen: '#' lit, '.' dark.
    std::string Row(int r) const {
        std::string s;
        const int w = engine_->Width();
        for (int c = 0; c < w; ++c)
            s += shown_[std::size_t(r * w + c)] ? '#' : '.';
        return s;
    }
    bool Dark() const {
        return std::all_of(shown_.begin(), shown_.end(), [](std::uint8_t b) { return b == 0; });
    }
    // Columns with any lit dot in rows [top, bottom], as [first, last], or {-1, -1}.
    std::pair<int, int> LitSpan(int top = 0, int bottom = StringEmu16Engine::kRows - 1) const {
        const int w = engine_->Width();
        int first = -1, last = -1;
        for (int c = 0; c < w; ++c)
            for (int r = top; r <= bottom; ++r)
                if (shown_[std::size_t(r * w + c)]) {
                    if (first < 0)
                        first = c;
                    last = c;
                }
        return {first, last};
    }
    const std::vector<std::uint8_t>& Shown() const { return shown_; }

private:
    GlyphFonts fonts_;
    std::unique_ptr<StringEmu16Engine> engine_;
    std::vector<std::uint8_t> shown_;
    int frames_ = 0;
};

} // namespace ornivel::test
