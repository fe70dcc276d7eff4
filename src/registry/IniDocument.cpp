/*
 * Holds an INI text as a vector of classified lines, and does each lookup and edit by position in
 * it. Parse picks the encoding and splits the text; MakeLine sorts each piece into header, key or
 * plain line. Lookups go from FindHeader to FindKey, bounded by SectionEnd, and their indexes hold
 * only until a line is inserted or erased. Edits build their lines through MakeLine too, so the
 * parsed parts agree with the text, which is all that Serialize writes.
 */
#include "registry/IniDocument.h"

#include <limits>

#include "messages/CodePage.h"

namespace ornivel {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

QString Unquote(QString v) {
    v = v.trimmed();
    // The length test keeps a lone quote from matching itself as both ends. Quotes go after the
    // blanks around them, so "' a '" keeps its inner blanks.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// A character fits when it survives the trip to a byte and back unchanged.
bool FitsWindows1251(const QString& s) {
    for (const QChar c : s)
        if (codepage::AnsiToUnicode(codepage::UnicodeToAnsi(c.unicode())) != c.unicode())
            return false;
    return true;
}

} // namespace

IniDocument::Line IniDocument::MakeLine(const QString& text) {
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    // Text after the closing bracket is ignored for the name: "[ Main ] x" is section "Main". A
    // line with "[" but no "]" stays a plain line even if it holds "=", and so does not end the
    // section above it.
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            line.isHeader = true;
            line.section = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    // The first "=" splits, so "A=b=c" is key "A" with value "b=c". A line that starts with "="
    // has no key name and stays plain.
    if (eq > 0) {
        line.isKey = true;
        line.key = t.left(eq).trimmed();
        line.value = Unquote(t.mid(eq + 1));
    }
    return line;
}

IniDocument IniDocument::Parse(const QByteArray& bytes) {
    IniDocument doc;
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        doc.encoding_ = Encoding::Utf8WithBom;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text.reserve(bytes.size());
        // The cast matters where char is signed: bytes from 0x80 up, which include the Cyrillic
        // letters, would otherwise be negative.
        for (const char b : bytes)
            text += QChar(codepage::AnsiToUnicode(static_cast<std::uint8_t>(b)));
    }
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        doc.lines_.push_back(MakeLine(text.mid(start, end - start)));
        // Takes CR LF as one line end; otherwise each such pair would add an empty line. A lone CR
        // or LF ends a line too.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return doc;
}

QByteArray IniDocument::Serialize() const {
    QString text;
    for (const Line& line : lines_)
        text += line.text + QStringLiteral("\r\n");
    // A text read with a byte-order mark stays UTF-8 even if Windows-1251 could hold it. The
    // switch to UTF-8 is made for this output only and leaves encoding_ alone.
    if (encoding_ == Encoding::Utf8WithBom || !FitsWindows1251(text))
        return QByteArray(kUtf8Bom) + text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(char(codepage::UnicodeToAnsi(c.unicode())));
    return out;
}

// Stops at the first match, so keys under a later header of the same name are out of reach of
// Value and SetValue, though Sections lists both headers.
int IniDocument::FindHeader(const QString& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].isHeader && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int IniDocument::SectionEnd(int header) const {
    int i = header + 1;
    while (i < int(lines_.size()) && !lines_[i].isHeader)
        ++i;
    return i;
}

int IniDocument::FindKey(int header, const QString& key) const {
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].isKey && lines_[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList IniDocument::Sections() const {
    QStringList out;
    for (const Line& line : lines_)
        if (line.isHeader)
            out << line.section;
    return out;
}

QStringList IniDocument::Keys(const QString& section) const {
    QStringList out;
    const int header = FindHeader(section);
    if (header < 0)
        return out;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].isKey)
            out << lines_[i].key;
    return out;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    const int header = FindHeader(section);
    if (header < 0)
        return std::nullopt;
    // A missing key gives nullopt, while a line "key=" gives an empty string; callers' defaults
    // apply only to the first.
    const int k = FindKey(header, key);
    if (k < 0)
        return std::nullopt;
    return lines_[k].value;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& rawValue) {
    // A line break in a value would start a line of its own, perhaps a new section or key.
    QString value = rawValue;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    int header = FindHeader(section);
    if (header < 0) {
        lines_.push_back(MakeLine(u'[' + section + u']'));
        header = int(lines_.size()) - 1;
    }
    if (const int k = FindKey(header, key); k >= 0) {
        // Keeps the key as spelled in the file, but blanks around "=" and quotes around the old
        // value are not carried over.
        lines_[k] = MakeLine(lines_[k].key + u'=' + value);
        return;
    }
    // After the section's last key line, so trailing blank lines and comments stay below it.
    int insertAt = header + 1;
    const int end = SectionEnd(header);
    // With the header at 4, keys at 5 and 6 and a blank line at 7, the new key goes in at 7. A
    // section without keys gets it right below the header.
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].isKey)
            insertAt = i + 1;
    lines_.insert(lines_.begin() + insertAt, MakeLine(key + u'=' + value));
}

void IniDocument::EraseSection(const QString& section) {
    const int header = FindHeader(section);
    if (header < 0)
        return;
    // Comments and blank lines up to the next header go as well. A later section of the same name,
    // if there is one, is then the one lookups find.
    lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
}

// Strips sign and prefix before converting: "-$1F" leaves "1F" in base 16, which is 31, and
// returns -31.
std::optional<int> ParseProfileInteger(const QString& text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // toLongLong accepts a sign of its own, so without this test "--5" would come out as 5.
    if (t.isEmpty() || t.front() == u'-' || t.front() == u'+')
        return std::nullopt;
    bool ok = false;
    // Converted in 64 bits because the sign is already off: "-2147483648" passes through
    // 2147483648, which an int cannot hold. "$FFFFFFFF" is 4294967295 here and is refused, not
    // wrapped to -1.
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -v : v;
    if (signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(signedValue);
}

} // namespace ornivel
