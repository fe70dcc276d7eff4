#pragma once
// An INI text held in memory with the lookup and edit rules of the Windows profile routines:
// sections and keys kept in file order, names matched without regard to case (the first of
// duplicates wins), values trimmed of blanks and of one pair of matching quotes, a new key
// appended after the last key of its section, a new section appended at the end of the text.
// Lines the program does not understand (comments, junk, keys outside any section) are kept.
// Sections are found through an index, so a lookup does not rescan the text. Parsing only finds
// the section headers; a section's lines are parsed when it is first read or edited, and an
// edited document is written as the unchanged sections' own bytes with the changed ones
// re-encoded between them. Reading parses lazily, a section's lines kept with that section:
// threads may read one document at once as long as nothing edits it and no two of them read one
// section where either parses it (Keys, Value). VisitKeys, Sections and HasSection parse
// nothing, so any number of threads may call them together, beside a thread reading other
// sections with Value. Pure data; no I/O.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ornivel {

class IniDocument {
public:
    enum class Encoding { Windows1251, Utf8WithBom, Utf16LeWithBom };

    // Windows-1251 text, UTF-8 after a UTF-8 byte-order mark, UTF-16LE after a UTF-16LE one.
    static IniDocument Parse(const QByteArray& bytes);
    // Unchanged since Parse: the bytes it was parsed from. Otherwise the sections no edit has
    // touched keep their bytes and the changed or new ones are written with CR LF line ends, in
    // the form the text was read in. A Windows-1251 text that would lose a character it cannot hold
    // is written as UTF-8 with a byte-order mark instead, so nothing an operator typed is lost.
    QByteArray Serialize() const;

    QStringList Sections() const;
    bool HasSection(const QString& section) const { return Find(section) != nullptr; }
    QStringList Keys(const QString& section) const;
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Every key line of the section (the first of that name), in file order, as Keys and Value
    // read them: the trimmed key and the unquoted value, valid only during the call. One pass
    // over the section's text that keeps nothing, so a reader that takes a whole record does
    // not parse the section into lines first (and several threads may read records at once).
    void VisitKeys(const QString& section,
                   const std::function<void(QStringView key, QStringView value)>& visit) const;

    // Line breaks in the value are written as blanks, so a value never spans lines. Setting a
    // key to a value that reads the same as the one it holds changes nothing.
    void SetValue(const QString& section, const QString& key, const QString& value);
    // Removes the key from the first section of that name.
    void EraseKey(const QString& section, const QString& key);
    // Removes every section of that name, with all their lines.
    void EraseSection(const QString& section);

    // Whether an edit has changed the text since Parse.
    bool Modified() const { return modified_; }
    // Whether this is Parse(bytes), unedited.
    bool IsParseOf(const QByteArray& bytes) const { return !modified_ && source_ == bytes; }
    Encoding SourceEncoding() const { return encoding_; }

private:
    struct Line {
        QString text;       // the line as it stands in the file, without its line end
        QString key, value; // key line: its trimmed key and its unquoted value
        bool isKey = false;
    };
    // A section read from the file keeps the byte range it came from; its lines are parsed on
    // first use, and it is written back as those bytes unless an edit has changed it.
    struct Section {
        QString name;                       // empty for the lines above the first header
        std::optional<QString> head;        // the header line of a section an edit made
        qsizetype begin = 0, bodyBegin = 0; // bytes of the header line and of the lines below
        qsizetype end = 0;                  // it; unused for a section an edit made
        mutable std::optional<std::vector<Line>> lines; // the lines up to the next header
        bool changed = false;
    };
    static Line MakeLine(const QString& text);
    // Whether the section has a header line: every section but the lines above the first one.
    static bool Headed(const Section& s) { return s.head || s.bodyBegin > s.begin; }
    // The name as the index holds it: QString::toCaseFolded's text.
    static QString Fold(const QString& name);
    QString DecodeRange(qsizetype from, qsizetype to) const;
    std::vector<Line>& Lines(const Section& s) const;
    QString SectionText(const Section& s) const;
    // Serialize's parts: whether every changed section can be written in the file's encoding,
    // the whole text written again as UTF-8 when not, and the text in the file's encoding.
    bool ChangesFitTheEncoding() const;
    QByteArray SerializeAsUtf8() const;
    QByteArray SerializeInPlace() const;
    QByteArray Encode(const QString& text) const;
    void Append(Section section);
    void Reindex();
    const Section* Find(const QString& section) const;
    int FindKey(const Section& s, const QString& key) const;

    std::vector<Section> sections_{Section{}};
    QHash<QString, int> index_; // folded section name -> position of its first section
    QByteArray source_;
    Encoding encoding_ = Encoding::Windows1251;
    bool modified_ = false;
};

// Whether a key of the file is the key of that name, as the profile routines compare names:
// without regard to case, each code unit folded.
bool SameKeyName(QStringView key, QLatin1StringView name);

// Integer rules of the profile readers: optional sign, decimal, or hexadecimal after "0x" or
// "$". nullopt for anything else (blank, junk, out of 32-bit range).
std::optional<int> ParseProfileInteger(QStringView text);

} // namespace ornivel
