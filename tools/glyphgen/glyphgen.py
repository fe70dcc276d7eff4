#!/usr/bin/env python3
"""Builds the 8-dot glyph tables of the emulator from public-domain Debian bitmap fonts.

Writes, relative to the repository root:
  src/emulator/BuiltinGlyphs.cpp   the four built-in tables of the 8-row engine
  data/fonts/*.bin                 the eight 8-dot font files read by the 16-row emulator
  data/fonts/README.md             where every glyph came from, and under which licence

    tools/glyphgen/glyphgen.py            regenerate everything
    tools/glyphgen/glyphgen.py --check    exit 1 if the committed output differs, 77 when the
                                          source fonts are not installed

Tables are indexed by the code page 866 character code. Codes 0..31 are blank except 2 and 5
(the digits 2 and 5, which the temperature field sends as glyph codes), 12, a degree sign, and
14, the board's special glyph (the euro sign).
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bitmapfont  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SKIPPED = 77  # the exit code CTest reads as "skipped"

SOURCES = {
    "8x8": ("console-cyrillic", "/usr/share/console-cyrillic/866_8x8.psf"),
    "8x8-extra": ("console-cyrillic", "/usr/share/console-cyrillic/UniCyr_8x8.psf"),
    "5x8": ("xfonts-base", "/usr/share/fonts/X11/misc/5x8.pcf.gz"),
}

DEGREE_CODE = 12
TEMPERATURE_DIGITS = ((2, "2"), (5, "5"))  # the temperature sample's glyph codes
SPECIAL_CODE = 14
PROPORTIONAL_BLANK_WIDTH = 4


def oem_char(code):
    """The Unicode character of a code page 866 byte, or None for the control range."""
    if code < 0x20 or code == 0x7F:
        return None
    return bytes([code]).decode("cp866")


def cell_rows(font, char, width):
    """The glyph of char as 8 rows, right-aligned in `width` bits, or None when missing."""
    glyph = font.glyph(char)
    if glyph is None:
        return None
    if glyph.height != 8 or glyph.width > width:
        raise SystemExit("%s: glyph %r is %dx%d, expected at most %dx8"
                         % (font.name, char, glyph.width, glyph.height, width))
    return list(glyph.rows)


def build_table(font, width, shift, special_font=None):
    """256 glyphs of 8 rows. A glyph's columns end up in bits (width + shift - 1) .. shift."""
    table = [[0] * 8 for _ in range(256)]
    for code in range(256):
        char = oem_char(code)
        if char is None:
            continue
        rows = cell_rows(font, char, width)
        if rows is not None:
            table[code] = [r << shift for r in rows]
    copies = [(code, char, font) for code, char in TEMPERATURE_DIGITS]
    copies += [(DEGREE_CODE, "°", font), (SPECIAL_CODE, "€", special_font or font)]
    for code, char, source in copies:
        rows = cell_rows(source, char, width)
        if rows is None:
            raise SystemExit("%s: no glyph for %r" % (source.name, char))
        table[code] = [r << shift for r in rows]
    return table


def with_diaeresis_capital_yo(table):
    """Gives the capital Yo the two dots of the small one: a 5x8 cell has no room for them
    above its capitals, so the source draws it like the capital Ie. The dots go on the top row,
    which every capital leaves blank."""
    capital_yo, capital_ie, small_yo = (ord(c.encode("cp866")) for c in "ЁЕё")
    dots = next(r for r in table[small_yo] if r)
    if table[capital_ie][0]:
        raise SystemExit("the capital Ie has ink on its top row; no room for the dots")
    table[capital_yo] = [dots] + table[capital_ie][1:]


def seven_rows(table):
    """The 6x8 glyphs as the 16-row emulator's font6x8.bin holds them: it shows glyph rows 0..6
    only (on dot rows 1..7). A glyph keeps its rows, losing nothing, when its bottom row is
    blank; a glyph with a descender and a blank top row moves up one row so its tail shows
    (Щ stays apart from Ш, у keeps its tail); glyphs drawn over all 8 rows (box drawing, shades,
    @, √) lose their bottom row."""
    out = []
    for rows in table:
        if rows[7] and not rows[0]:
            out.append(rows[1:] + [0])
        else:
            out.append(rows[:7] + [0])
    return out


def turn(glyph, width, counter_clockwise=True):
    """A glyph of `width` columns (bits width-1..0) x 8 rows turned a quarter turn.

    The result is 8 columns (bits 7..0) wide; its rows are the source's columns, centred in the
    8 rows when the source is narrower than 8.
    """
    top = (8 - width) // 2
    out = [0] * 8
    for x in range(width):  # source column, 0 = leftmost
        target_row = top + (width - 1 - x if counter_clockwise else x)
        value = 0
        for y in range(8):  # source row becomes a column
            bit = (glyph[y] >> (width - 1 - x)) & 1
            column = y if counter_clockwise else 7 - y
            value |= bit << (7 - column)
        out[target_row] = value
    return out


def proportional(table):
    """Glyphs moved so their ink starts at bit (w - 1), with w = ink width + 1, and those widths."""
    glyphs, widths = [], []
    for rows in table:
        used = 0
        for r in rows:
            used |= r
        if not used:
            glyphs.append(list(rows))
            widths.append(PROPORTIONAL_BLANK_WIDTH)
            continue
        first = used.bit_length() - 1             # highest lit bit: leftmost ink column
        last = (used & -used).bit_length() - 1    # lowest lit bit: rightmost ink column
        ink = first - last + 1
        w = min(ink + 1, 8)  # an 8-dot wide glyph has no room for its gap
        glyphs.append([(r >> last) << (w - ink) for r in rows])
        widths.append(w)
    return glyphs, widths


def table_bytes(table):
    return bytes(b & 0xFF for rows in table for b in rows)


def c_source(tables):
    lines = [
        "// Generated by tools/glyphgen/glyphgen.py from public-domain bitmap fonts; do not edit.",
        "// Sources and licences: data/fonts/README.md.",
        "",
        '#include "emulator/GlyphTables.h"',
        "",
        "namespace ornivel {",
        "",
        "// clang-format off",
    ]
    for name, table in tables:
        lines.append("const GlyphTable %s = {{" % name)
        for code, rows in enumerate(table):
            char = oem_char(code)
            label = " %s" % char if char and char.isprintable() and not char.isspace() \
                and char != "\\" else ""
            lines.append("    {{%s}}, // 0x%02X%s" % (", ".join("0x%02X" % b for b in rows),
                                                     code, label))
        lines.append("}};")
        lines.append("")
    lines.append("// clang-format on")
    lines.append("")
    lines.append("} // namespace ornivel")
    lines.append("")
    return "\n".join(lines).encode("utf-8")


def readme(fonts):
    def licence_of(package):
        return {
            "console-cyrillic": "public domain (\"ALL PROGRAMS AND DATA FILES IN THIS PACKAGE ARE "
                                "PUBLIC DOMAIN\", /usr/share/doc/console-cyrillic/README.eng)",
            "xfonts-base": "public domain (font-misc-misc: \"Public domain font.  Share and "
                           "enjoy.\", /usr/share/doc/xfonts-base/copyright)",
        }[package]

    rows = "\n".join("| %s | `%s` | %s |" % (package, path, licence_of(package))
                     for package, path in fonts)
    return ("""# 8-dot glyph fonts

Generated by `tools/glyphgen/glyphgen.py` (run it again after changing it; `--check` compares).
The same tables are built into the 8-row emulator (`src/emulator/BuiltinGlyphs.cpp`). Every
table has 256 glyphs indexed by the code page 866 character code; codes 0..31 are blank except
2 and 5 (copies of the digits 2 and 5: the 8-row temperature field sends them as glyph codes),
12 (a degree sign, copied from 0xF8) and 14 (the board's special glyph, drawn as the euro sign).

| File | Size | Content |
|---|---|---|
| `font8x8.bin` | 2048 | the 8x8 table: glyph bits 7..0 |
| `font6x8.bin` | 2048 | the 6x8 table (glyph bits 5..0, bit 0 the gap) in glyph rows 0..6, which the 16-row emulator draws on dot rows 1..7: a glyph with a blank bottom row keeps its place (one dot row lower than in the 8-row picture); a glyph with a descender and a blank top row is moved up one row so its tail shows; the 21 glyphs inked on all 8 rows (box drawing, shades, `@`, `√`) lose their bottom row |
| `fonts1.bin` | 2304 | the 8x8 glyphs proportional: ink from bit w-1, width w = ink + 1 (blank glyphs 4) |
| `fonts2.bin` | 2304 | the 6x8 glyphs proportional, as `fonts1.bin` |
| `fontv1.bin` | 2304 | vertical table 1 (8x8 turned a quarter turn counter-clockwise), width 9 |
| `fontv2.bin` | 2304 | vertical table 2 (6x8 turned counter-clockwise, centred), width 9 |
| `fontv3.bin` | 2304 | the 8x8 glyphs turned clockwise, width 9 |
| `fontv4.bin` | 2304 | the 6x8 glyphs turned clockwise, width 9 |

Width 9 leaves a dark column before each glyph, as the 8-row engine's pitch of 9 does.

## Sources

| Debian package | File | Licence |
|---|---|---|
%s

The 8x8 glyphs come from `866_8x8.psf` except the euro sign, from `UniCyr_8x8.psf` of the same
package. The 6x8 glyphs are the 5x8 misc-fixed glyphs with a dark column on their right; their capital
Ё, drawn like Е in the source, is given the two dots of the small ё on its blank top row.
""" % rows).encode("utf-8")


def outputs():
    fonts = {key: bitmapfont.load(path) for key, (_pkg, path) in SOURCES.items()}
    t8 = build_table(fonts["8x8"], 8, 0, fonts["8x8-extra"])
    t6 = build_table(fonts["5x8"], 5, 1)
    with_diaeresis_capital_yo(t6)
    v1 = [turn(g, 8) for g in t8]
    v2 = [turn([r >> 1 for r in g], 5) for g in t6]
    v3 = [turn(g, 8, counter_clockwise=False) for g in t8]
    v4 = [turn([r >> 1 for r in g], 5, counter_clockwise=False) for g in t6]
    for code in (DEGREE_CODE, SPECIAL_CODE):
        assert any(t8[code]) and any(t6[code])

    def with_widths(table, widths):
        return table_bytes(table) + bytes(widths)

    p8, w8 = proportional(t8)
    p6, w6 = proportional(t6)
    files = {
        "src/emulator/BuiltinGlyphs.cpp": c_source([
            ("kGlyphs8x8", t8), ("kGlyphs6x8", t6),
            ("kGlyphsVertical1", v1), ("kGlyphsVertical2", v2)]),
        "data/fonts/font8x8.bin": table_bytes(t8),
        "data/fonts/font6x8.bin": table_bytes(seven_rows(t6)),
        "data/fonts/fonts1.bin": with_widths(p8, w8),
        "data/fonts/fonts2.bin": with_widths(p6, w6),
        "data/fonts/fontv1.bin": with_widths(v1, [9] * 256),
        "data/fonts/fontv2.bin": with_widths(v2, [9] * 256),
        "data/fonts/fontv3.bin": with_widths(v3, [9] * 256),
        "data/fonts/fontv4.bin": with_widths(v4, [9] * 256),
        "data/fonts/README.md": readme([SOURCES["8x8"], SOURCES["8x8-extra"], SOURCES["5x8"]]),
    }
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    args = parser.parse_args()
    missing = [path for _pkg, path in SOURCES.values() if not os.path.exists(path)]
    if missing:
        print("source fonts not installed: %s" % ", ".join(missing), file=sys.stderr)
        return SKIPPED if args.check else 1
    stale = []
    for rel, data in outputs().items():
        path = os.path.join(ROOT, rel)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    if stale:
        print("out of date: %s (run tools/glyphgen/glyphgen.py)" % ", ".join(stale),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
