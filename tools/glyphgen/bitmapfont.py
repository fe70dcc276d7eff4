"""Reading bitmap fonts: Linux console fonts (PSF1, PSF2), X11 PCF and BDF.

Python 3 standard library only. Every reader returns a BitmapFont, which answers one question:
the picture of a Unicode character, placed in the font's character cell.

    font = load("/usr/share/console-cyrillic/866_8x8.psf")
    glyph = font.glyph("Ж")          # None when the font lacks it
    glyph.rows                       # cell-height ints, bit (width - 1) is the leftmost dot
    glyph.dot(row, column)           # True for a lit dot

Characters are looked up by code point in the font's own encoding: Unicode for PSF fonts with a
Unicode table and for PCF/BDF fonts of the ISO10646 registry (see `properties`), else the raw
glyph index or encoding value. Gzip-compressed files are decompressed on the fly.

The cell of a PSF font is its glyph size. The cell of a PCF or BDF font is its bounding box:
`ascent` rows above the baseline and `descent` rows below it, `cell_width` columns wide; each
glyph is placed in it by its own bearings.
"""

import gzip
import struct

__all__ = ["Glyph", "BitmapFont", "load", "load_psf", "load_pcf", "load_bdf", "FontError"]


class FontError(Exception):
    """The file is not a font this module reads, or it is damaged."""


class Glyph:
    """A glyph as a list of rows; bit (width - 1) of a row is its leftmost dot."""

    def __init__(self, width, rows):
        self.width = width
        self.rows = list(rows)

    @property
    def height(self):
        return len(self.rows)

    def dot(self, row, column):
        return bool((self.rows[row] >> (self.width - 1 - column)) & 1)

    def ink_columns(self):
        """(first, last) column holding a lit dot, or None for a blank glyph."""
        used = 0
        for r in self.rows:
            used |= r
        if not used:
            return None
        first = self.width - used.bit_length()
        last = self.width - 1 - ((used & -used).bit_length() - 1)
        return first, last

    def __repr__(self):
        lines = ["".join("#" if self.dot(r, c) else "." for c in range(self.width))
                 for r in range(self.height)]
        return "Glyph(%d x %d)\n%s" % (self.width, self.height, "\n".join(lines))


class BitmapFont:
    """Glyphs by Unicode code point, all placed in one cell of cell_width x cell_height."""

    def __init__(self, name, cell_width, ascent, descent, glyphs, properties=None):
        self.name = name
        self.cell_width = cell_width
        self.ascent = ascent
        self.descent = descent
        self._glyphs = glyphs  # code point -> Glyph
        self.properties = properties or {}

    @property
    def cell_height(self):
        return self.ascent + self.descent

    def glyph(self, char):
        """The glyph of a character (a one-character string or a code point), or None."""
        cp = ord(char) if isinstance(char, str) else char
        return self._glyphs.get(cp)

    def code_points(self):
        return sorted(self._glyphs)


def _read_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


def load(path):
    """Reads a PSF1, PSF2, PCF or BDF font, chosen by the file's contents."""
    data = _read_bytes(path)
    if data[:2] == b"\x36\x04" or data[:4] == b"\x72\xb5\x4a\x86":
        return _parse_psf(data, path)
    if data[:4] == b"\x01fcp":
        return _parse_pcf(data, path)
    head = data[:4096]
    if head.lstrip().startswith(b"STARTFONT") or b"\nSTARTFONT" in head:
        return _parse_bdf(data, path)
    raise FontError("%s: not a PSF, PCF or BDF font" % path)


def load_psf(path):
    return _parse_psf(_read_bytes(path), path)


def load_pcf(path):
    return _parse_pcf(_read_bytes(path), path)


def load_bdf(path):
    return _parse_bdf(_read_bytes(path), path)


# --- PSF (Linux console) -------------------------------------------------------------------------

def _parse_psf(data, name):
    if data[:2] == b"\x36\x04":
        if len(data) < 4:
            raise FontError("%s: truncated PSF1 header" % name)
        mode, charsize = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        width, height, offset = 8, charsize, 4
        has_table = bool(mode & 0x06)
        row_bytes = 1
    elif data[:4] == b"\x72\xb5\x4a\x86":
        if len(data) < 32:
            raise FontError("%s: truncated PSF2 header" % name)
        (_version, offset, flags, count, charsize, height,
         width) = struct.unpack_from("<7I", data, 4)
        has_table = bool(flags & 0x01)
        row_bytes = (width + 7) // 8
        if charsize != row_bytes * height:
            raise FontError("%s: PSF2 glyph size does not match its width and height" % name)
    else:
        raise FontError("%s: not a PSF font" % name)
    end = offset + count * charsize
    if len(data) < end:
        raise FontError("%s: glyph data is truncated" % name)

    def picture(index):
        base = offset + index * charsize
        rows = []
        for r in range(height):
            chunk = data[base + r * row_bytes: base + (r + 1) * row_bytes]
            value = int.from_bytes(chunk, "big") >> (row_bytes * 8 - width)
            rows.append(value)
        return Glyph(width, rows)

    glyphs = {}
    if has_table:
        for index, points in enumerate(_psf_unicode_table(data, end, count,
                                                          data[:2] == b"\x36\x04", name)):
            g = picture(index)
            for cp in points:
                glyphs.setdefault(cp, g)
    else:
        # Without a table the glyph index is the code point (Latin-1 order in practice).
        for index in range(count):
            glyphs[index] = picture(index)
    return BitmapFont(name, width, height, 0, glyphs)


def _psf_unicode_table(data, pos, count, psf1, name):
    """For each glyph, the single code points it stands for (sequences are skipped)."""
    tables = []
    for _ in range(count):
        points = []
        in_sequence = False
        if psf1:
            while True:
                if pos + 2 > len(data):
                    raise FontError("%s: truncated Unicode table" % name)
                (value,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    points.append(value)
        else:
            end = data.find(b"\xff", pos)
            if end < 0:
                raise FontError("%s: truncated Unicode table" % name)
            entry = data[pos:end]
            pos = end + 1
            single = entry.split(b"\xfe")[0]
            points.extend(ord(ch) for ch in single.decode("utf-8", "replace"))
        tables.append(points)
    return tables


# --- PCF (X11 compiled fonts) --------------------------------------------------------------------

_PCF_PROPERTIES = 1 << 0
_PCF_ACCELERATORS = 1 << 1
_PCF_METRICS = 1 << 2
_PCF_BITMAPS = 1 << 3
_PCF_BDF_ENCODINGS = 1 << 5
_PCF_BDF_ACCELERATORS = 1 << 8

_PCF_COMPRESSED_METRICS = 0x100
_PCF_FORMAT_MASK = 0xFFFFFF00


class _PcfTable:
    def __init__(self, data, fmt, offset, size, name):
        self.data = data
        self.offset = offset
        self.end = offset + size
        self.name = name
        # Each table repeats its format first, always least significant byte first.
        (own_format,) = struct.unpack_from("<I", data, offset)
        if own_format != fmt:
            raise FontError("%s: PCF table format mismatch" % name)
        self.format = fmt
        self.order = ">" if fmt & (1 << 2) else "<"  # PCF_BYTE_MASK: most significant first
        self.pos = offset + 4

    def read(self, code):
        fmt = self.order + code
        size = struct.calcsize(fmt)
        if self.pos + size > self.end:
            raise FontError("%s: PCF table is truncated" % self.name)
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values if len(values) > 1 else values[0]


def _parse_pcf(data, name):
    if len(data) < 8:
        raise FontError("%s: truncated PCF header" % name)
    (count,) = struct.unpack_from("<I", data, 4)
    tables = {}
    for i in range(count):
        ttype, fmt, size, offset = struct.unpack_from("<4I", data, 8 + 16 * i)
        if offset + 4 > len(data):
            raise FontError("%s: PCF table lies past the end of the file" % name)
        # Some compilers state a size that runs past the end; the reads stay within the file.
        tables[ttype] = (fmt, offset, min(size, len(data) - offset))

    def table(ttype):
        if ttype not in tables:
            return None
        fmt, offset, size = tables[ttype]
        return _PcfTable(data, fmt, offset, size, name)

    properties = _pcf_properties(table(_PCF_PROPERTIES))
    metrics = _pcf_metrics(table(_PCF_METRICS), name)
    bitmaps = _pcf_bitmaps(table(_PCF_BITMAPS), metrics, name)
    encoding = _pcf_encodings(table(_PCF_BDF_ENCODINGS), name)
    accel = table(_PCF_BDF_ACCELERATORS) or table(_PCF_ACCELERATORS)
    if accel is None:
        raise FontError("%s: PCF font has no accelerator table" % name)
    accel.read("8B")
    font_ascent, font_descent = accel.read("ii")

    lefts = [m[0] for m in metrics]
    cell_left = min(0, min(lefts)) if lefts else 0
    cell_width = max((max(m[1], m[2]) for m in metrics), default=0) - cell_left
    glyphs = {}
    for cp, index in encoding.items():
        if index >= len(metrics):
            continue
        lsb, rsb, _advance, ascent, _descent = metrics[index]
        rows = [0] * (font_ascent + font_descent)
        for r, value in enumerate(bitmaps[index]):
            target = font_ascent - ascent + r
            if 0 <= target < len(rows):
                shift = cell_width - (lsb - cell_left) - (rsb - lsb)
                rows[target] = value << shift if shift >= 0 else value >> -shift
        glyphs[cp] = Glyph(cell_width, rows)
    return BitmapFont(name, cell_width, font_ascent, font_descent, glyphs, properties)


def _pcf_properties(t):
    if t is None:
        return {}
    nprops = t.read("i")
    raw = [t.read("iBi") for _ in range(nprops)]
    if nprops & 3:
        t.pos += 4 - (nprops & 3)
    string_size = t.read("i")
    strings = t.data[t.pos:t.pos + string_size]

    def text(offset):
        end = strings.find(b"\0", offset)
        return strings[offset:end if end >= 0 else len(strings)].decode("latin-1")

    props = {}
    for name_offset, is_string, value in raw:
        props[text(name_offset)] = text(value) if is_string else value
    return props


def _pcf_metrics(t, name):
    if t is None:
        raise FontError("%s: PCF font has no metrics table" % name)
    metrics = []
    if t.format & _PCF_COMPRESSED_METRICS:
        count = t.read("h")
        for _ in range(count):
            values = t.read("5B")
            metrics.append(tuple(v - 0x80 for v in values))
    else:
        count = t.read("i")
        for _ in range(count):
            metrics.append(t.read("5hH")[:5])
    return metrics  # (left bearing, right bearing, advance, ascent, descent)


def _pcf_bitmaps(t, metrics, name):
    if t is None:
        raise FontError("%s: PCF font has no bitmap table" % name)
    count = t.read("i")
    if count != len(metrics):
        raise FontError("%s: PCF bitmap and metric counts differ" % name)
    offsets = [t.read("i") for _ in range(count)]
    sizes = [t.read("i") for _ in range(4)]
    pad = 1 << (t.format & 3)
    data_size = sizes[t.format & 3]
    start = t.pos
    if start + data_size > t.end:
        raise FontError("%s: PCF bitmap data is truncated" % name)
    blob = bytearray(t.data[start:start + data_size])
    msb_bits = bool(t.format & (1 << 3))
    msb_bytes = bool(t.format & (1 << 2))
    unit = 1 << ((t.format >> 4) & 3)
    if not msb_bits:
        blob = bytearray(int("{:08b}".format(b)[::-1], 2) for b in blob)
    if msb_bits != msb_bytes and unit > 1:
        for i in range(0, len(blob) - unit + 1, unit):
            blob[i:i + unit] = blob[i:i + unit][::-1]
    pictures = []
    for index, (lsb, rsb, _advance, ascent, descent) in enumerate(metrics):
        width = rsb - lsb
        row_bytes = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = []
        base = offsets[index]
        for r in range(ascent + descent):
            chunk = blob[base + r * row_bytes: base + r * row_bytes + (width + 7) // 8]
            value = int.from_bytes(chunk, "big") if chunk else 0
            rows.append(value >> (len(chunk) * 8 - width) if width > 0 else 0)
        pictures.append(rows)
    return pictures


def _pcf_encodings(t, name):
    if t is None:
        raise FontError("%s: PCF font has no encoding table" % name)
    min2, max2, min1, max1, _default = t.read("5h")
    result = {}
    for byte1 in range(min1, max1 + 1):
        for byte2 in range(min2, max2 + 1):
            index = t.read("H")
            if index != 0xFFFF:
                result[(byte1 << 8) | byte2] = index
    return result


# --- BDF (X11 source fonts) ----------------------------------------------------------------------

def _parse_bdf(data, name):
    lines = data.decode("latin-1").splitlines()
    ascent = descent = None
    bbox = None
    glyph_entries = []
    props = {}
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words:
            continue
        key = words[0]
        if key == "FONTBOUNDINGBOX":
            bbox = tuple(int(w) for w in words[1:5])
        elif key == "FONT_ASCENT":
            ascent = int(words[1])
        elif key == "FONT_DESCENT":
            descent = int(words[1])
        elif key == "STARTCHAR":
            entry = {"encoding": -1, "bbx": None, "rows": []}
            while i < len(lines) and lines[i].split()[:1] != ["ENDCHAR"]:
                w = lines[i].split()
                i += 1
                if not w:
                    continue
                if w[0] == "ENCODING":
                    entry["encoding"] = int(w[1])
                elif w[0] == "BBX":
                    entry["bbx"] = tuple(int(x) for x in w[1:5])
                elif w[0] == "BITMAP":
                    while i < len(lines) and lines[i].split()[:1] != ["ENDCHAR"]:
                        entry["rows"].append(lines[i].strip())
                        i += 1
            i += 1
            glyph_entries.append(entry)
        elif len(words) == 2 and key.isupper() and key.replace("_", "").isalpha():
            props.setdefault(key, words[1].strip('"'))
    if bbox is None:
        raise FontError("%s: BDF font has no FONTBOUNDINGBOX" % name)
    if ascent is None or descent is None:
        ascent, descent = bbox[1] + bbox[3], -bbox[3]
    cell_left = min(0, bbox[2])
    cell_width = bbox[0] + bbox[2] - cell_left
    glyphs = {}
    for entry in glyph_entries:
        if entry["encoding"] < 0 or entry["bbx"] is None:
            continue
        w, h, xoff, yoff = entry["bbx"]
        rows = [0] * (ascent + descent)
        top = ascent - (h + yoff)
        for r, hex_row in enumerate(entry["rows"][:h]):
            value = int(hex_row, 16) if hex_row else 0
            value >>= len(hex_row) * 4 - w
            target = top + r
            if 0 <= target < len(rows):
                shift = cell_width - (xoff - cell_left) - w
                rows[target] = value << shift if shift >= 0 else value >> -shift
        glyphs[entry["encoding"]] = Glyph(cell_width, rows)
    return BitmapFont(name, cell_width, ascent, descent, glyphs, props)
