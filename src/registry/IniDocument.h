#pragma once
// An INI text held in memory with the lookup and edit rules of the Windows profile routines:
// sections and keys kept in file order, names matched without regard to case (the first of
// duplicates wins), values trimmed of blanks and of one pair of matching quotes, a new key
// appended after the last key of its section, a new section appended at the end of the text.
// Lines the program does not understand (comments, junk, keys outside any section) are kept.
// Pure data; no I/O.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ornivel {

class IniDocument {
public:
    enum class Encoding { Windows1251, Utf8WithBom };

    // Windows-1251 text, or UTF-8 when it starts with a UTF-8 byte-order mark.
    static IniDocument Parse(const QByteArray& bytes);
    // CR LF line ends. A Windows-1251 text that would lose a character it cannot hold is
    // written as UTF-8 with a byte-order mark instead, so nothing an operator typed is lost.
    QByteArray Serialize() const;

    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Line breaks in the value are written as blanks, so a value never spans lines.
    void SetValue(const QString& section, const QString& key, const QString& value);
    void EraseSection(const QString& section);

    Encoding SourceEncoding() const { return encoding_; }

private:
    struct Line {
        QString text;       // the line as it stands in the file, without its line end
        QString section;    // header: the section name; empty otherwise
        QString key, value; // key line: its trimmed key and its unquoted value
        bool isHeader = false;
        bool isKey = false;
    };
    static Line MakeLine(const QString& text);
    // Index of the section's header line, or -1.
    int FindHeader(const QString& section) const;
    // One past the last line that belongs to the section starting at header.
    int SectionEnd(int header) const;
    int FindKey(int header, const QString& key) const;

    std::vector<Line> lines_;
    Encoding encoding_ = Encoding::Windows1251;
};

// Integer rules of the profile readers: optional sign, decimal, or hexadecimal after "0x" or
// "$". nullopt for anything else (blank, junk, out of 32-bit range).
std::optional<int> ParseProfileInteger(const QString& text);

} // namespace ornivel
