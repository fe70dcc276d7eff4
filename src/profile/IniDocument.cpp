#include "profile/IniDocument.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "messages/CodePage.h"

namespace ornivel {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";

bool FitsWindows1251(const QString& s) {
    // A character fits when it comes back unchanged from the trip to its byte and back.
    for (const QChar c : s)
        if (codepage::AnsiToUnicode(codepage::UnicodeToAnsi(c.unicode())) != c.unicode())
            return false;
    return true;
}

// The section name of a header line ("[name]", blanks around it allowed), or nullopt.
std::optional<QString> HeaderName(QStringView text) {
    const QStringView t = text.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close <= 0)
        return std::nullopt;
    // Whatever follows the bracket is ignored and blanks inside it are dropped: "[ Main ] x" gives
    // "Main", and "[]" gives an empty name, which still counts as a header.
    return t.sliced(1, close - 1).trimmed().toString();
}

// Windows-1251 as one table, made once: every byte of a section read goes through it.
const std::array<char16_t, 256>& Windows1251() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (unsigned b = 0; b < t.size(); ++b)
            t[b] = codepage::AnsiToUnicode(static_cast<std::uint8_t>(b));
        return t;
    }();
    return table;
}

bool IsLineEnd(char16_t c) {
    return c == u'\n' || c == u'\r';
}

// The trimmed key and the unquoted value of a key line; nullopt for a comment or any other line.
std::optional<std::pair<QStringView, QStringView>> SplitKeyLine(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.startsWith(u';'))
        return std::nullopt;
    // A key is a few characters: a search in line beats the general one.
    const qsizetype eq = std::find(t.begin(), t.end(), u'=') - t.begin();
    if (eq <= 0 || eq == t.size())
        return std::nullopt;
    QStringView v = t.sliced(eq + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return std::pair{t.left(eq).trimmed(), v};
}

// Calls line(text) for every line of the text, without its line end (CR LF, CR or LF).
template <typename Each>
void ForEachLine(QStringView text, Each line) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !IsLineEnd(text[end].unicode()))
            ++end;
        line(text.sliced(start, end - start));
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

} // namespace

QString IniDocument::Fold(const QString& name) {
    // Names are nearly always ASCII ("TBL12", "Param1"), and folding in ASCII is only A-Z to
    // a-z; the general folding costs many times that for each of a long list's sections.
    bool upper = false;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return name.toCaseFolded();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!upper)
        return name;
    QString folded = name;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

QString IniDocument::DecodeRange(qsizetype from, qsizetype to) const {
    const QByteArrayView bytes = QByteArrayView(source_).sliced(from, to - from);
    switch (encoding_) {
    case Encoding::Utf8WithBom:
    case Encoding::Utf16LeWithBom: {
        // A range is never the file's start, so a U+FEFF in it is text, not a mark: a decoder
        // that drops an initial mark (QString::fromUtf8 does) would lose it from the line.
        QStringDecoder decode(encoding_ == Encoding::Utf8WithBom ? QStringDecoder::Utf8
                                                                 : QStringDecoder::Utf16LE,
                              QStringDecoder::Flag::ConvertInitialBom);
        return decode(bytes);
    }
    case Encoding::Windows1251:
        break;
    }
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    const std::array<char16_t, 256>& windows1251 = Windows1251();
    for (const char b : bytes)
        *out++ = QChar(windows1251[static_cast<std::uint8_t>(b)]);
    return text;
}

IniDocument::Line IniDocument::MakeLine(const QString& text) {
    Line line;
    line.text = text;
    if (const auto split = SplitKeyLine(text)) {
        line.isKey = true;
        line.key = split->first.toString();
        line.value = split->second.toString();
    }
    return line;
}

std::vector<IniDocument::Line>& IniDocument::Lines(const Section& s) const {
    if (!s.lines) {
        std::vector<Line> lines;
        ForEachLine(DecodeRange(s.bodyBegin, s.end),
                    [&](QStringView line) { lines.push_back(MakeLine(line.toString())); });
        s.lines = std::move(lines);
    }
    return *s.lines;
}

void IniDocument::VisitKeys(
    const QString& section,
    const std::function<void(QStringView key, QStringView value)>& visit) const {
    const Section* s = Find(section);
    if (!s)
        return;
    if (s->lines) {
        for (const Line& line : *s->lines)
            if (line.isKey)
                visit(line.key, line.value);
        return;
    }
    ForEachLine(DecodeRange(s->bodyBegin, s->end), [&](QStringView line) {
        if (const auto split = SplitKeyLine(line))
            visit(split->first, split->second);
    });
}

QString IniDocument::SectionText(const Section& s) const {
    QString text;
    // A section added by SetValue has its header in head and no range in the source; one that was
    // parsed takes its header line from the source. Every line written here ends in CR LF,
    // whatever it ended in before.
    if (s.head) {
        text += *s.head + QStringLiteral("\r\n");
    } else if (Headed(s)) {
        text += DecodeRange(s.begin, s.bodyBegin);
        // The text cannot run empty in this loop, because a header line holds at least its
        // brackets.
        while (IsLineEnd(text.back().unicode()))
            text.chop(1);
        text += QStringLiteral("\r\n");
    }
    for (const Line& line : Lines(s))
        text += line.text + QStringLiteral("\r\n");
    return text;
}

void IniDocument::Append(Section section) {
    // The first section of a name is the one every lookup reaches.
    const QString folded = Fold(section.name);
    if (!index_.contains(folded))
        index_.insert(folded, int(sections_.size()));
    sections_.push_back(std::move(section));
}

void IniDocument::Reindex() {
    index_.clear();
    // Runs from the back because insert overwrites: the earliest section of a name is written last
    // and wins, as in Append. The loop stops before 0, the text ahead of the first header, which
    // no lookup may reach.
    for (std::size_t i = sections_.size() - 1; i >= 1; --i)
        index_.insert(Fold(sections_[i].name), int(i)); // the first of a name goes in last
}

IniDocument IniDocument::Parse(const QByteArray& bytes) {
    IniDocument doc;
    doc.source_ = bytes;
    qsizetype start = 0;
    qsizetype unit = 1; // bytes per code unit
    if (bytes.startsWith(kUtf8Bom)) {
        doc.encoding_ = Encoding::Utf8WithBom;
        start = 3;
    } else if (bytes.startsWith(kUtf16LeBom)) {
        doc.encoding_ = Encoding::Utf16LeWithBom;
        start = 2;
        unit = 2;
    }
    // Line ends, blanks and '[' are the same code units in every form, so the headers are found
    // on the bytes; only a line that may be a header is decoded.
    const char* data = bytes.constData();
    const auto at = [&](qsizetype p) -> char16_t {
        return unit == 1 ? char16_t(std::uint8_t(data[p]))
                         : char16_t(std::uint8_t(data[p]) | std::uint8_t(data[p + 1]) << 8);
    };
    const qsizetype last = bytes.size() - (unit - 1); // every code unit starts before this
    doc.sections_.front().begin = doc.sections_.front().bodyBegin = start;
    // The end of the line from p: the first CR or LF, or `last`.
    const auto findLineEnd = [&](qsizetype p) {
        if (unit == 2) {
            while (p < last && !IsLineEnd(at(p)))
                p += 2;
            return p;
        }
        const auto* from = data + p;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', std::size_t(last - p)));
        const qsizetype lfAt = lf ? lf - data : last;
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', std::size_t(lfAt - p)));
        return cr ? cr - data : lfAt;
    };
    // A header's trimmed line starts with '[', and every blank a trim takes is ASCII's ' ', '\t',
    // '\v' or '\f' or lies outside ASCII; so only the line of the first '[' of a line is looked
    // at, and only when nothing but such characters comes before it on the line. The '[' are
    // found with memchr; in UTF-16 a '[' is a whole unit at a unit's place.
    const auto isBlankBefore = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c >= 0x80;
    };
    qsizetype from = start;
    while (from < last) {
        const auto* hit =
            static_cast<const char*>(std::memchr(data + from, '[', std::size_t(last - from)));
        if (!hit)
            break;
        const qsizetype bracket = hit - data;
        if (unit == 2 && ((bracket - start) % 2 != 0 || data[bracket + 1] != '\0')) {
            from = bracket + 1;
            continue;
        }
        qsizetype lineStart = bracket;
        while (lineStart > start && isBlankBefore(at(lineStart - unit)))
            lineStart -= unit;
        // Whether the walk back stopped at the line's start rather than at another character.
        const bool mayBeHeader = lineStart == start || IsLineEnd(at(lineStart - unit));
        const qsizetype lineEnd = findLineEnd(bracket);
        qsizetype next = lineEnd;
        if (next < last) {
            if (at(next) == u'\r' && next + unit < last && at(next + unit) == u'\n')
                next += unit;
            next += unit;
        }
        from = next;
        if (!mayBeHeader)
            continue;
        if (std::optional<QString> name = HeaderName(doc.DecodeRange(lineStart, lineEnd))) {
            doc.sections_.back().end = lineStart;
            doc.Append(
                Section{std::move(*name), std::nullopt, lineStart, next, -1, std::nullopt, false});
        }
    }
    doc.sections_.back().end = bytes.size();
    return doc;
}

QByteArray IniDocument::Serialize() const {
    // Without a change the source is returned exactly, byte order mark and mixed line ends
    // included.
    if (!modified_)
        return source_;
    return ChangesFitTheEncoding() ? SerializeInPlace() : SerializeAsUtf8();
}

bool IniDocument::ChangesFitTheEncoding() const {
    // The two Unicode forms can hold whatever text was set; only the single-byte code page may
    // lack a character.
    if (encoding_ != Encoding::Windows1251)
        return true;
    for (const Section& s : sections_)
        if (s.changed && !FitsWindows1251(SectionText(s)))
            return false;
    return true;
}

// The whole text moves to UTF-8, the untouched sections as they stand.
QByteArray IniDocument::SerializeAsUtf8() const {
    QString text;
    for (const Section& s : sections_) {
        const QString piece = s.changed ? SectionText(s) : DecodeRange(s.begin, s.end);
        // A last line without a line end would otherwise run into the header of the section after
        // it.
        if (!piece.isEmpty() && !text.isEmpty() && !IsLineEnd(text.back().unicode()))
            text += QStringLiteral("\r\n");
        text += piece;
    }
    // The mark is required: Parse takes a file without one for Windows-1251 and would misread this
    // text.
    return QByteArray(kUtf8Bom) + text.toUtf8();
}

QByteArray IniDocument::Encode(const QString& text) const {
    switch (encoding_) {
    case Encoding::Utf8WithBom:
        return text.toUtf8();
    case Encoding::Utf16LeWithBom: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return encoder(text);
    }
    case Encoding::Windows1251:
        break;
    }
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    for (const QChar c : text)
        *to++ = char(codepage::UnicodeToAnsi(c.unicode()));
    return out;
}

// The file's own encoding: untouched sections byte for byte, changed ones encoded again.
QByteArray IniDocument::SerializeInPlace() const {
    const qsizetype unit = encoding_ == Encoding::Utf16LeWithBom ? 2 : 1;
    // The first section begins right after the byte order mark, so its start is the mark's length:
    // 0, 3 or 2.
    const qsizetype bom = sections_.front().begin;
    QByteArray out = encoding_ == Encoding::Utf8WithBom      ? QByteArray(kUtf8Bom)
                     : encoding_ == Encoding::Utf16LeWithBom ? QByteArray(kUtf16LeBom)
                                                             : QByteArray();
    out.reserve(source_.size() + 4096);
    const auto endsWithLineEnd = [&] {
        if (out.size() <= bom)
            return true;
        // In UTF-16 the high byte must be zero as well: a line feed is 0A 00, while the letter
        // U+040A is 0A 04 and only looks like one by its low byte.
        const char last = out[out.size() - unit];
        return (unit == 1 || out.back() == '\0') && (last == '\n' || last == '\r');
    };
    for (const Section& s : sections_) {
        const QByteArray piece =
            s.changed ? Encode(SectionText(s)) : source_.sliced(s.begin, s.end - s.begin);
        // A UTF-16 file cut in the middle of a unit: the half unit is made whole before more
        // text follows, so that the text after it stays aligned.
        if (!piece.isEmpty() && (out.size() - bom) % unit != 0)
            out += '\0';
        if (!piece.isEmpty() && !endsWithLineEnd())
            out += Encode(QStringLiteral("\r\n"));
        out += piece;
    }
    return out;
}

const IniDocument::Section* IniDocument::Find(const QString& section) const {
    const auto it = index_.constFind(Fold(section));
    // The pointer goes into the vector, so adding or erasing a section makes it invalid.
    return it == index_.constEnd() ? nullptr : &sections_[std::size_t(it.value())];
}

int IniDocument::FindKey(const Section& s, const QString& key) const {
    const std::vector<Line>& lines = Lines(s);
    // The first match wins, so a later line with the same key is not reached. The result is an
    // index into Lines(s) and holds until a line is inserted or erased.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey && lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList IniDocument::Sections() const {
    QStringList out;
    out.reserve(qsizetype(sections_.size()) - 1);
    // Starts at 1 to leave out the text ahead of the first header. A name that heads several
    // sections is listed once for each of them.
    for (std::size_t i = 1; i < sections_.size(); ++i)
        out << sections_[i].name;
    return out;
}

QStringList IniDocument::Keys(const QString& section) const {
    QStringList out;
    if (const Section* s = Find(section))
        for (const Line& line : Lines(*s))
            if (line.isKey)
                out << line.key;
    return out;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    const Section* s = Find(section);
    if (!s)
        return std::nullopt;
    const int k = FindKey(*s, key);
    // A missing key gives nullopt, while "key=" gives an empty string, so callers can tell the two
    // apart.
    if (k < 0)
        return std::nullopt;
    return Lines(*s)[std::size_t(k)].value;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& rawValue) {
    // A line break in a value would start a line of its own, perhaps a new section or key.
    QString value = rawValue;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!Find(section))
        Append(Section{section, u'[' + section + u']', 0, 0, 0, std::vector<Line>{}, true});
    // Taken only after a possible Append, which may move the vector's elements and leave an
    // earlier reference dangling.
    Section& s = sections_[std::size_t(index_.value(Fold(section)))];
    std::vector<Line>& lines = Lines(s);
    if (const int k = FindKey(s, key); k >= 0) {
        Line& line = lines[std::size_t(k)];
        // Built through MakeLine so that both sides are compared as they would be read: with the
        // line `Name = "x"`, setting x changes nothing and the quotes stay. The key keeps the
        // spelling it has in the file.
        Line changed = MakeLine(line.key + u'=' + value);
        if (changed.value == line.value)
            return; // reads the same: the line stays as it was written
        line = std::move(changed);
        s.changed = modified_ = true;
        return;
    }
    // After the section's last key line, so trailing blank lines and comments stay below it.
    std::size_t insertAt = 0;
    // For two keys followed by a comment and a blank line this ends at 2, so the new line goes
    // above the comment. In a section without keys it stays 0, right under the header.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey)
            insertAt = i + 1;
    lines.insert(lines.begin() + qsizetype(insertAt), MakeLine(key + u'=' + value));
    s.changed = modified_ = true;
}

void IniDocument::EraseKey(const QString& section, const QString& key) {
    const auto it = index_.constFind(Fold(section));
    if (it == index_.constEnd())
        return;
    Section& s = sections_[std::size_t(it.value())];
    if (const int k = FindKey(s, key); k >= 0) {
        // Only the line goes; a section left without keys keeps its header.
        Lines(s).erase(Lines(s).begin() + k);
        s.changed = modified_ = true;
    }
}

void IniDocument::EraseSection(const QString& section) {
    if (!Find(section))
        return;
    const QString folded = Fold(section);
    // Removes every section of that name, since otherwise the next duplicate would take the erased
    // one's place in lookups. The positions behind it shift, so the index has to be rebuilt.
    std::erase_if(sections_, [&](const Section& s) { return Headed(s) && Fold(s.name) == folded; });
    Reindex();
    modified_ = true;
}

bool SameKeyName(QStringView key, QLatin1StringView name) {
    if (key.size() != name.size())
        return false;
    // In ASCII, folding is only A-Z to a-z; any other code unit takes the general comparison
    // (a KELVIN SIGN folds to 'k').
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t a = key[i].unicode();
        const char16_t b = name[i].unicode();
        if (a >= 0x80 || b >= 0x80)
            return key.compare(name, Qt::CaseInsensitive) == 0;
        if (a == b)
            continue;
        const char16_t lower = a | 0x20;
        if (lower != (b | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

std::optional<int> ParseProfileInteger(QStringView text) {
    QStringView t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.sliced(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.sliced(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.sliced(2);
    }
    if (t.isEmpty() || t.front() == u'-' || t.front() == u'+')
        return std::nullopt;
    // Most stored numbers are a few decimal digits: read here, where nine digits always fit.
    if (base == 10 && t.size() <= 9 &&
        std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        int v = 0;
        for (const QChar c : t)
            v = v * 10 + (c.unicode() - u'0');
        return negative ? -v : v;
    }
    bool ok = false;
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
