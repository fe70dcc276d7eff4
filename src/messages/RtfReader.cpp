/*
 * Parses RTF bytes in one pass into a message and the font of its first plain character.
 * ReadRtfDocument checks the signature and hands the data to a Reader, whose Run loop sends braces
 * to the group stack, backslashes to the control word code and other bytes to Byte. Plain bytes
 * collect in pending_ and Flush decodes them together, since a character may take several bytes.
 * Code that appends to out_ therefore flushes first, or the text would come out of order.
 * CurrentFont decides whether a character is an effect or plain text.
 */
#include "messages/RtfReader.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "messages/CodePage.h"

namespace ornivel {
namespace {

using namespace std::string_view_literals;

constexpr int kRtfDefaultSize = 24; // half-points, when a document states no \fs

// Code page numbers with a meaning of their own inside the reader.
constexpr int kDocumentCodePage = 0; // a font without its own code page uses the document's
constexpr int kSymbolCodePage = -1;  // symbol fonts: each byte is its own character

// CommitFont asks for this when a font table entry has no positive \cpg. A kDocumentCodePage
// result is resolved when text is read, so \ansicpg may also come after the font table.
int CodePageForCharset(int charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return kSymbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255: // OEM: the code page of the Cyrillic systems these documents come from
        return 866;
    default:
        return kDocumentCodePage; // 1 (the default character set) and anything unknown
    }
}

// Destinations whose text is not part of the message, even without the \* mark. Sorted.
constexpr std::array kSkippedDestinations = {
    "aftncn"sv,    "aftnsep"sv,   "aftnsepc"sv,  "annotation"sv,   "atnauthor"sv,
    "atndate"sv,   "atnid"sv,     "atnref"sv,    "author"sv,       "bkmkend"sv,
    "bkmkstart"sv, "buptim"sv,    "category"sv,  "colortbl"sv,     "comment"sv,
    "company"sv,   "creatim"sv,   "datastore"sv, "doccomm"sv,      "docvar"sv,
    "fchars"sv,    "filetbl"sv,   "fldinst"sv,   "footer"sv,       "footerf"sv,
    "footerl"sv,   "footerr"sv,   "footnote"sv,  "ftncn"sv,        "ftnsep"sv,
    "ftnsepc"sv,   "generator"sv, "header"sv,    "headerf"sv,      "headerl"sv,
    "headerr"sv,   "info"sv,      "keywords"sv,  "lchars"sv,       "listoverridetable"sv,
    "listtable"sv, "listtext"sv,  "manager"sv,   "nonesttables"sv, "nonshppict"sv,
    "objclass"sv,  "objdata"sv,   "objname"sv,   "operator"sv,     "pgdsctbl"sv,
    "pict"sv,      "pntext"sv,    "pntxta"sv,    "pntxtb"sv,       "printim"sv,
    "private"sv,   "revtbl"sv,    "revtim"sv,    "rsidtbl"sv,      "shpinst"sv,
    "shprslt"sv,   "sn"sv,        "sp"sv,        "stylesheet"sv,   "subject"sv,
    "sv"sv,        "tc"sv,        "template"sv,  "themedata"sv,    "title"sv,
    "txe"sv,       "userprops"sv, "xe"sv,        "xmlnstbl"sv,
};

// TextWord finds a word by binary search, which can miss entries of an unsorted table; a word
// added out of place stops the build here.
static_assert(std::is_sorted(kSkippedDestinations.begin(), kSkippedDestinations.end()));

struct NamedChar {
    std::string_view word;
    char16_t ch;
};
constexpr NamedChar kNamedChars[] = {
    {"tab", u'\t'},      {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003},
    {"enspace", 0x2002}, {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},
    {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"~", 0x00A0},
    {"_", 0x2011},
};
constexpr std::string_view kBreakWords[] = {"par", "line", "sect", "page"};
// A table comes out one row per paragraph, its cells separated by a blank.
constexpr std::string_view kCellWords[] = {"cell", "nestcell"};

// \- marks where a word may be hyphenated; word processors write the soft hyphen U+00AD, and so
// the effect code 0xAD, that way.
constexpr std::uint8_t kSoftHyphenCode = 0xAD;

enum class Destination : std::uint8_t { Text, Skip, FontTable };

// The state that braces scope: OpenGroup saves a copy and goes on with the same values, CloseGroup
// puts the copy back. State that must outlive a group belongs in Reader.
struct Group {
    Destination destination = Destination::Text;
    bool fontSet = false; // false: the document's default font
    int font = 0;
    int unicodeSkip = 1;              // \uc: fallback characters that follow each \u
    int halfPoints = kRtfDefaultSize; // \fs
};

struct Font {
    bool effect = false;
    int codePage = kDocumentCodePage;
    QByteArray name;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Holds the state of one parse. It keeps a view of the input, so the bytes must outlive it, and
// Run moves the message out, so a Reader serves for one run.
class Reader {
public:
    explicit Reader(QByteArrayView data)
        : data_(data) {}
    RtfDocument Run();

private:
    void OpenGroup();
    bool CloseGroup(); // false once the outermost group has closed
    void ControlSymbol(char c);
    void ControlWord();
    void Word(std::string_view word, bool hasParam, int param);
    void TextWord(std::string_view word, bool hasParam, int param);
    void FontTableWord(std::string_view word, int param);
    void SkipBinary(int length);
    void Byte(std::uint8_t b);
    void Unicode(int value);
    void Break();
    void ReplaceUnpairedSurrogates(); // \u may name half a pair: U+FFFD stands for it
    void Cell();
    void Row();
    // The document's font is that of its first plain character other than a paragraph break.
    TextFont TextFontOf(const Font& font) const; // of a character written now in font
    void Plain(const Font& font);                // notes it for a plain character
    void CommitFont();
    void Flush();
    const Font& CurrentFont() const;
    static QString Decode(const QByteArray& bytes, int codePage);

    QByteArrayView data_;
    qsizetype pos_ = 0;
    std::vector<Group> stack_; // saved states of the enclosing groups
    Group cur_;
    bool ignorableNext_ = false; // after \*: the next control word starts a skipped destination
    int skipCount_ = 0;          // fallback characters of the last \u still to drop

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;

    // The font table entry being read.
    bool fontOpen_ = false;
    int fontNumber_ = 0;
    int fontCharset_ = 1;
    int fontCodePage_ = 0;
    QByteArray fontName_;

    QByteArray pending_; // plain bytes not yet decoded, all in pendingCodePage_
    int pendingCodePage_ = 0;
    TextFont pendingFont_; // of the first pending byte, for when its run holds the first character
    Message out_;
    std::size_t cellBlankAt_ = SIZE_MAX; // where the blank after the last cell stands in out_

    std::optional<TextFont> font_; // of the first plain character
};

// Takes one byte per turn and leaves the handlers to advance pos_ past whatever else belongs to
// it. The end of the outermost group ends the loop, so bytes after it are ignored.
RtfDocument Reader::Run() {
    while (pos_ < data_.size()) {
        const char c = data_[pos_++];
        switch (c) {
        case '{':
            OpenGroup();
            break;
        case '}':
            if (!CloseGroup())
                pos_ = data_.size();
            break;
        case '\\':
            ControlSymbol(pos_ < data_.size() ? data_[pos_] : '\0');
            break;
        case '\r':
        case '\n':
        case '\0':
            break;
        default:
            Byte(std::uint8_t(c));
        }
    }
    Flush();
    // Removes one break at most: "a\par\par" gives a and two breaks, of which the first stays.
    if (!out_.empty() && out_.back().IsBreak())
        out_.pop_back();
    ReplaceUnpairedSurrogates();
    return {std::move(out_), font_.value_or(TextFont{})};
}

// cur_ keeps its values, so the new group inherits font, size and destination; a group inside a
// skipped one is skipped too. Fallback characters are not counted across a brace.
void Reader::OpenGroup() {
    if (stack_.size() >= std::size_t(kMaxRtfGroupDepth))
        throw RtfError(
            QStringLiteral("the document nests groups more than %1 deep").arg(kMaxRtfGroupDepth));
    stack_.push_back(cur_);
    skipCount_ = 0;
    ignorableNext_ = false;
}

// A font table entry that no ';' has ended is stored before cur_ is replaced. pending_ needs no
// flush here, since its code page and font were noted as the bytes came in.
bool Reader::CloseGroup() {
    if (cur_.destination == Destination::FontTable)
        CommitFont();
    skipCount_ = 0;
    ignorableNext_ = false;
    if (stack_.empty())
        return false;
    cur_ = stack_.back();
    stack_.pop_back();
    return !stack_.empty();
}

void Reader::ControlSymbol(char c) {
    if (IsLetter(c)) {
        ControlWord();
        return;
    }
    if (pos_ < data_.size())
        ++pos_;
    switch (c) {
    // "\'e0" gives 14 * 16 + 0 = 224. The result goes through Byte like a raw character, so it can
    // also count as a fallback or belong to a font name. In "\'4g" the 4 is lost and g is read as
    // text.
    case '\'': {
        // A broken escape (fewer than two hex digits) stands for nothing.
        const int hi = pos_ < data_.size() ? HexValue(data_[pos_]) : -1;
        if (hi < 0)
            return;
        ++pos_;
        const int lo = pos_ < data_.size() ? HexValue(data_[pos_]) : -1;
        if (lo < 0)
            return;
        ++pos_;
        Byte(std::uint8_t(hi * 16 + lo));
        return;
    }
    case '\\':
    case '{':
    case '}':
        Byte(std::uint8_t(c));
        return;
    case '*':
        ignorableNext_ = true;
        return;
    case '\r':
    case '\n':
        Word("par", false, 0);
        return;
    default: // \~, \_ and \- are characters; \| and \: carry no text of a message
        Word(std::string_view(&c, 1), false, 0);
        return;
    }
}

// Reads letters, an optional signed number and one blank, which ends the word and is not text. A
// '-' without a digit after it stays in the text.
void Reader::ControlWord() {
    const qsizetype start = pos_;
    while (pos_ < data_.size() && IsLetter(data_[pos_]))
        ++pos_;
    const std::string_view word(data_.data() + start, std::size_t(pos_ - start));
    bool negative = false;
    if (pos_ + 1 < data_.size() && data_[pos_] == '-' && IsDigit(data_[pos_ + 1])) {
        negative = true;
        ++pos_;
    }
    bool hasParam = false;
    std::int64_t value = 0;
    while (pos_ < data_.size() && IsDigit(data_[pos_])) {
        hasParam = true;
        // The cap keeps a long run of digits from overflowing and still lies beyond both int
        // limits, so the clamp below turns 99999999999 into INT32_MAX.
        value = std::min<std::int64_t>(value * 10 + (data_[pos_] - '0'), 1LL << 32);
        ++pos_;
    }
    if (pos_ < data_.size() && data_[pos_] == ' ')
        ++pos_;
    Word(word, hasParam,
         int(std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX)));
}

void Reader::Word(std::string_view word, bool hasParam, int param) {
    // Comes before the destination checks because raw data may contain braces and backslashes,
    // which would upset the group count even in a skipped group. The data counts as one fallback
    // character.
    if (word == "bin") {
        SkipBinary(param);
        if (skipCount_ > 0)
            --skipCount_;
        return;
    }
    // The word after \* is not looked at, so even a known one makes the group skipped. That lasts
    // until the group closes and cur_ is restored.
    if (ignorableNext_) {
        ignorableNext_ = false;
        cur_.destination = Destination::Skip;
        return;
    }
    switch (cur_.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        FontTableWord(word, param);
        return;
    case Destination::Text:
        if (skipCount_ > 0 && word != "u") {
            --skipCount_;
            return;
        }
        TextWord(word, hasParam, param);
        return;
    }
}

void Reader::TextWord(std::string_view word, bool hasParam, int param) {
    if (std::binary_search(kSkippedDestinations.begin(), kSkippedDestinations.end(), word)) {
        cur_.destination = Destination::Skip;
        return;
    }
    if (word == "u") {
        Unicode(param < 0 ? param + 0x10000 : param);
        skipCount_ = cur_.unicodeSkip;
        return;
    }
    for (const std::string_view w : kBreakWords) {
        if (word == w) {
            Break();
            return;
        }
    }
    for (const std::string_view w : kCellWords) {
        if (word == w) {
            Cell();
            return;
        }
    }
    if (word == "row") {
        Row();
        return;
    }
    if (word == "-") {
        if (CurrentFont().effect) {
            Flush();
            out_.push_back(MessageChar::Effect(kSoftHyphenCode));
        }
        return;
    }
    for (const NamedChar& n : kNamedChars) {
        if (word == n.word) {
            Unicode(n.ch);
            return;
        }
    }
    if (word == "f") {
        cur_.fontSet = true;
        cur_.font = param;
    } else if (word == "fs" && hasParam) {
        cur_.halfPoints = param;
    } else if (word == "plain") {
        cur_.fontSet = false;
        cur_.halfPoints = kRtfDefaultSize;
    } else if (word == "uc") {
        cur_.unicodeSkip = std::max(param, 0);
    } else if (word == "fonttbl") {
        cur_.destination = Destination::FontTable;
        fontOpen_ = false;
    } else if (word == "ansicpg" && hasParam && param > 0) {
        // Of this word and the character set words below, the last one read wins:
        // "\ansi\ansicpg1251" gives 1251. Bytes already pending keep the code page they were read
        // with.
        documentCodePage_ = param;
    } else if (word == "ansi") {
        documentCodePage_ = 1252;
    } else if (word == "mac") {
        documentCodePage_ = 10000;
    } else if (word == "pc") {
        documentCodePage_ = 437;
    } else if (word == "pca") {
        documentCodePage_ = 850;
    } else if (word == "deff") {
        defaultFont_ = param;
    }
}

// \f opens an entry and clears what the previous one left, after committing that one in case no
// ';' ended it. Words such as \fnil are ignored.
void Reader::FontTableWord(std::string_view word, int param) {
    if (word == "f") {
        CommitFont();
        fontOpen_ = true;
        fontNumber_ = param;
        fontCharset_ = 1;
        fontCodePage_ = 0;
        fontName_.clear();
    } else if (word == "fcharset") {
        fontCharset_ = param;
    } else if (word == "cpg") {
        fontCodePage_ = param;
    }
}

// Reached from a ';', the next \f and the end of a font table group; fontOpen_ lets the first of
// them store the entry and makes the others do nothing. In "{\f0 Tahoma{\*\falt Arial};}" the
// inner group is skipped, so the name stays Tahoma.
void Reader::CommitFont() {
    if (!fontOpen_)
        return;
    fontOpen_ = false;
    Font font;
    font.effect = IsEffectCharacter(QString::fromLatin1(fontName_.trimmed()));
    font.codePage = fontCodePage_ > 0 ? fontCodePage_ : CodePageForCharset(fontCharset_);
    font.name = fontName_.trimmed();
    fonts_.insert(fontNumber_, font);
}

// Limits the length to what is left, so pos_ does not pass the end; a negative length skips
// nothing.
void Reader::SkipBinary(int length) {
    pos_ += std::min<qsizetype>(std::max(length, 0), data_.size() - pos_);
}

const Font& Reader::CurrentFont() const {
    static const Font kUnknown;
    const auto it = fonts_.constFind(cur_.fontSet ? cur_.font : defaultFont_);
    return it == fonts_.cend() ? kUnknown : *it;
}

// Receives raw characters as well as resolved escapes, so a ';' ends a font table entry even when
// written as \'3b. In the effect font the byte is the code itself and is not decoded.
void Reader::Byte(std::uint8_t b) {
    if (cur_.destination == Destination::FontTable) {
        if (b == ';')
            CommitFont();
        else if (fontOpen_)
            fontName_.append(char(b));
        return;
    }
    if (cur_.destination == Destination::Skip)
        return;
    if (skipCount_ > 0) {
        --skipCount_;
        return;
    }
    const Font& font = CurrentFont();
    if (font.effect) {
        Flush();
        out_.push_back(MessageChar::Effect(b));
        return;
    }
    const int codePage = font.codePage == kDocumentCodePage ? documentCodePage_ : font.codePage;
    // Flush decodes a run with a single code page, so a change of code page ends the run. A mere
    // change of font does not, once font_ is known.
    if (!pending_.isEmpty() && codePage != pendingCodePage_)
        Flush();
    // Bytes may come to no character, or only to line ends: until the document's font is known,
    // a run keeps to one font, and that font waits for the run's decoding.
    if (!font_) {
        const TextFont textFont = TextFontOf(font);
        if (!pending_.isEmpty() && !(textFont == pendingFont_))
            Flush();
        if (pending_.isEmpty())
            pendingFont_ = textFont;
    }
    pending_.append(char(b));
    pendingCodePage_ = codePage;
}

void Reader::Unicode(int value) {
    if (cur_.destination != Destination::Text || value <= 0 || value > 0xFFFF)
        return;
    Flush();
    const char16_t ch = char16_t(value);
    const Font& font = CurrentFont();
    if (font.effect) {
        out_.push_back(MessageChar::Effect(EffectCodeFromDocumentChar(ch)));
    } else if (ch == 0x2028 || ch == 0x2029 || ch == u'\r' || ch == u'\n') {
        Break();
    } else {
        Plain(font);
        out_.push_back(MessageChar::Plain(ch));
    }
}

void Reader::Break() {
    Flush();
    out_.push_back(MessageChar::Plain(kParagraphBreak));
}

// D83D DE00 stays, and the loop steps over both halves; D83D followed by a plain a becomes FFFD,
// a. An effect character between two halves parts them.
void Reader::ReplaceUnpairedSurrogates() {
    for (std::size_t i = 0; i < out_.size(); ++i) {
        MessageChar& c = out_[i];
        if (c.effect || !QChar::isSurrogate(c.ch))
            continue;
        const bool paired = QChar::isHighSurrogate(c.ch) && i + 1 < out_.size() &&
                            !out_[i + 1].effect && QChar::isLowSurrogate(out_[i + 1].ch);
        if (paired)
            ++i;
        else
            c.ch = QChar::ReplacementCharacter;
    }
}

// Writes the separator before it is known whether another cell follows, and notes its place so
// that Row can take back the last one. It bypasses Plain, so this blank does not set the
// document's font.
void Reader::Cell() {
    Flush();
    out_.push_back(MessageChar::Plain(u' '));
    cellBlankAt_ = out_.size() - 1;
}

// "a\cell b\cell\row" collects "a b " and leaves "a b" and a break. A blank that belongs to the
// cell's text stays.
void Reader::Row() {
    Flush();
    // The test for empty is needed: size() - 1 would wrap to SIZE_MAX, the value of an unset
    // cellBlankAt_, and pop_back would run on an empty message.
    if (!out_.empty() && cellBlankAt_ == out_.size() - 1)
        out_.pop_back();
    cellBlankAt_ = SIZE_MAX;
    Break();
}

void Reader::Plain(const Font& font) {
    if (!font_)
        font_ = TextFontOf(font);
}

// Reads the size from cur_, so it must be called while the character's group is current. An empty
// name or a size out of range leaves TextFont's default in that field.
TextFont Reader::TextFontOf(const Font& font) const {
    TextFont f;
    const QString name =
        Decode(font.name, font.codePage == kDocumentCodePage ? documentCodePage_ : font.codePage);
    if (!name.isEmpty())
        f.name = name;
    if (cur_.halfPoints >= kMinFontHalfPoints && cur_.halfPoints <= kMaxFontHalfPoints)
        f.halfPoints = cur_.halfPoints;
    return f;
}

// While font_ is unset a run keeps to one font, so pendingFont_ is right for whichever of its
// characters is the first that is not a break.
void Reader::Flush() {
    if (pending_.isEmpty())
        return;
    const Message run = MessageFromPlainText(Decode(pending_, pendingCodePage_));
    if (!font_ && std::any_of(run.begin(), run.end(), [](MessageChar c) { return !c.IsBreak(); }))
        font_ = pendingFont_;
    out_.insert(out_.end(), run.begin(), run.end());
    pending_.clear();
}

QString Reader::Decode(const QByteArray& bytes, int codePage) {
    QString text;
    switch (codePage) {
    case 1251:
    case 866:
        text.reserve(bytes.size());
        for (const char b : bytes)
            text.append(QChar(codePage == 1251 ? codepage::AnsiToUnicode(std::uint8_t(b))
                                               : codepage::OemToUnicode(std::uint8_t(b))));
        return text;
    case kSymbolCodePage:
        return QString::fromLatin1(bytes);
    default:
        break;
    }
    // Opening a converter is costly: keep the ones that exist for the whole thread.
    thread_local std::map<int, QStringDecoder> decoders;
    auto it = decoders.find(codePage);
    if (it == decoders.end()) {
        const QByteArray name =
            codePage == 10000 ? QByteArray("macintosh") : "cp" + QByteArray::number(codePage);
        // Stateless, so a multi-byte character cut off at the end of one run cannot affect the
        // next run that uses the kept converter.
        QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
        // Without a converter for the code page (a Qt built without ICU, or a code page that
        // does not exist), bytes stand for themselves.
        if (!decoder.isValid())
            return QString::fromLatin1(bytes);
        it = decoders.emplace(codePage, std::move(decoder)).first;
    }
    return it->second.decode(bytes);
}

} // namespace

// IsRtf has made sure that a '{' follows the blanks, so indexOf finds it. Starting there makes the
// first byte open the outermost group, whose end stops Run.
RtfDocument ReadRtfDocument(QByteArrayView data) {
    if (!IsRtf(data))
        throw RtfError(QStringLiteral("the file is not an RTF document"));
    return Reader(data.sliced(data.indexOf('{'))).Run();
}

bool IsRtf(QByteArrayView data) {
    qsizetype i = 0;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

Message ReadRtf(QByteArrayView data) {
    return ReadRtfDocument(data).text;
}

} // namespace ornivel
