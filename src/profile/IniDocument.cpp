#include "profile/IniDocument.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

#include "messages/CodePage.h"

namespace ornivel {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";

QString Unquote(QString v) {
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool FitsWindows1251(const QString& s) {
    for (const QChar c : s)
        if (codepage::AnsiToUnicode(codepage::UnicodeToAnsi(c.unicode())) != c.unicode())
            return false;
    return true;
}

// The section name of a header line ("[name]", blanks around it allowed), or nullopt.
std::optional<QString> HeaderName(const QString& text) {
    const QString t = text.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close <= 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

QString Decode(const QByteArray& bytes, IniDocument::Encoding& encoding) {
    if (bytes.startsWith(kUtf8Bom)) {
        encoding = IniDocument::Encoding::Utf8WithBom;
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith(kUtf16LeBom)) {
        encoding = IniDocument::Encoding::Utf16LeWithBom;
        QStringDecoder decode(QStringDecoder::Utf16LE);
        return decode(bytes.mid(2));
    }
    encoding = IniDocument::Encoding::Windows1251;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = QChar(codepage::AnsiToUnicode(static_cast<std::uint8_t>(b)));
    return text;
}

} // namespace

IniDocument::Line IniDocument::MakeLine(const QString& text) {
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    if (eq > 0) {
        line.isKey = true;
        line.key = t.left(eq).trimmed();
        line.value = Unquote(t.mid(eq + 1));
    }
    return line;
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
    for (std::size_t i = sections_.size() - 1; i >= 1; --i)
        index_.insert(Fold(sections_[i].name), int(i)); // the first of a name goes in last
}

IniDocument IniDocument::Parse(const QByteArray& bytes) {
    IniDocument doc;
    doc.source_ = bytes;
    const QString text = Decode(bytes, doc.encoding_);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QString lineText = text.mid(start, end - start);
        if (std::optional<QString> name = HeaderName(lineText))
            doc.Append(Section{std::move(*name), Line{lineText, {}, {}, false}, {}});
        else
            doc.sections_.back().lines.push_back(MakeLine(lineText));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return doc;
}

QByteArray IniDocument::Serialize() const {
    if (!modified_)
        return source_;
    QString text;
    for (const Section& s : sections_) {
        if (s.head)
            text += s.head->text + QStringLiteral("\r\n");
        for (const Line& line : s.lines)
            text += line.text + QStringLiteral("\r\n");
    }
    if (encoding_ == Encoding::Utf16LeWithBom) {
        QStringEncoder encode(QStringEncoder::Utf16LE);
        return QByteArray(kUtf16LeBom) + QByteArray(encode(text));
    }
    if (encoding_ == Encoding::Utf8WithBom || !FitsWindows1251(text))
        return QByteArray(kUtf8Bom) + text.toUtf8();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    for (const QChar c : text)
        *to++ = char(codepage::UnicodeToAnsi(c.unicode()));
    return out;
}

const IniDocument::Section* IniDocument::Find(const QString& section) const {
    const auto it = index_.constFind(Fold(section));
    return it == index_.constEnd() ? nullptr : &sections_[std::size_t(it.value())];
}

int IniDocument::FindKey(const Section& s, const QString& key) {
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].isKey && s.lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList IniDocument::Sections() const {
    QStringList out;
    out.reserve(qsizetype(sections_.size()) - 1);
    for (std::size_t i = 1; i < sections_.size(); ++i)
        out << sections_[i].name;
    return out;
}

QStringList IniDocument::Keys(const QString& section) const {
    QStringList out;
    if (const Section* s = Find(section))
        for (const Line& line : s->lines)
            if (line.isKey)
                out << line.key;
    return out;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    const Section* s = Find(section);
    if (!s)
        return std::nullopt;
    const int k = FindKey(*s, key);
    if (k < 0)
        return std::nullopt;
    return s->lines[std::size_t(k)].value;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& rawValue) {
    // A line break in a value would start a line of its own, perhaps a new section or key.
    QString value = rawValue;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!Find(section)) {
        const QString header = u'[' + section + u']';
        Append(Section{section, Line{header, {}, {}, false}, {}});
    }
    Section& s = sections_[std::size_t(index_.value(Fold(section)))];
    if (const int k = FindKey(s, key); k >= 0) {
        Line& line = s.lines[std::size_t(k)];
        Line changed = MakeLine(line.key + u'=' + value);
        if (changed.value == line.value)
            return; // reads the same: the line stays as it was written
        line = std::move(changed);
        modified_ = true;
        return;
    }
    // After the section's last key line, so trailing blank lines and comments stay below it.
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].isKey)
            insertAt = i + 1;
    s.lines.insert(s.lines.begin() + qsizetype(insertAt), MakeLine(key + u'=' + value));
    modified_ = true;
}

void IniDocument::EraseKey(const QString& section, const QString& key) {
    const auto it = index_.constFind(Fold(section));
    if (it == index_.constEnd())
        return;
    Section& s = sections_[std::size_t(it.value())];
    if (const int k = FindKey(s, key); k >= 0) {
        s.lines.erase(s.lines.begin() + k);
        modified_ = true;
    }
}

void IniDocument::EraseSection(const QString& section) {
    if (!Find(section))
        return;
    const QString folded = Fold(section);
    std::erase_if(sections_, [&](const Section& s) { return s.head && Fold(s.name) == folded; });
    Reindex();
    modified_ = true;
}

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
    if (t.isEmpty() || t.front() == u'-' || t.front() == u'+')
        return std::nullopt;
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
