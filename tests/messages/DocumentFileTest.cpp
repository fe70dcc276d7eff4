/*
 * Checks reading and writing of message documents: plain text in several encodings, RTF with its
 * font, and the errors for files that cannot be read or written. ReadDocument works on bytes in
 * memory, while ReadDocumentFile and WriteDocumentFile take a path and report failure as a
 * DocumentError. A document read from RTF carries its font, which the caller hands back on saving
 * so that it is kept.
 */
#include "messages/DocumentFile.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "messages/RtfReader.h"
#include "messages/TaggedText.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"

using namespace ornivel;

namespace {

using ornivel::test::ReadFileBytes;
using ornivel::test::WriteFileBytes;

struct PlainDocumentCase {
    const char* name;
    QByteArray bytes;
    QString tagged;
};

void PrintTo(const PlainDocumentCase& c, std::ostream* os) {
    *os << c.name;
}

class PlainTextDocument : public ::testing::TestWithParam<PlainDocumentCase> {};

} // namespace

// A plain-text message file: UTF-8 as Linux editors write it, Windows-1251 as older ones do.
TEST_P(PlainTextDocument, LoadsAsText) {
    EXPECT_EQ(ToTaggedText(ReadDocument(GetParam().bytes).text), GetParam().tagged);
    // Plain text names no font, so the default one must come back.
    EXPECT_EQ(ReadDocument(GetParam().bytes).font, TextFont{});
}

// The encoding is chosen for the whole file: a byte order mark decides first, then valid UTF-8,
// then Windows-1251. D0 9F D0 ends inside a sequence, so even its valid first pair is read as 1251
// and gives three characters. CR LF, a lone LF and a lone CR each make one break. The UTF-16 bytes
// need their length given because they contain zeros.
INSTANTIATE_TEST_SUITE_P(
    DocumentFile, PlainTextDocument,
    ::testing::Values(
        PlainDocumentCase{"Windows1251", "a\xe0\r\nb\nc\rd<", QStringLiteral("aа\nb\nc\nd<<")},
        PlainDocumentCase{"Utf16LeBom", QByteArray("\xFF\xFE\x1f\x04\r\0\n\0", 8),
                          QStringLiteral("П\n")},
        PlainDocumentCase{"Utf8WithoutBom",
                          "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n\xe6\xbc\xa2",
                          QStringLiteral("Привет\n漢")},
        PlainDocumentCase{"Utf8Bom", "\xEF\xBB\xBF\xd0\x9f", QStringLiteral("П")},
        // Windows-1251 Cyrillic is almost never valid UTF-8; where it is not, it stays 1251.
        PlainDocumentCase{"InvalidUtf8IsWindows1251", "\xcf\xf0\xe8\xe2\xe5\xf2",
                          QStringLiteral("Привет")},
        PlainDocumentCase{"CutUtf8SequenceIsWindows1251", "\xd0\x9f\xd0", QStringLiteral("РџР")},
        PlainDocumentCase{"Ascii", "abc", QStringLiteral("abc")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentFile, WritesRtfThatReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("доc.rtf"));
    // The effect code 0D must not return as a line break, and 中 has to survive although the file
    // declares code page 1251, which lacks it.
    const Message m = ParseTaggedText(QStringLiteral("<V1>Привет\n<#0D>中"));
    WriteDocumentFile(path, m);
    EXPECT_TRUE(ReadFileBytes(path).startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_EQ(ReadDocumentFile(path).text, m);
    // Writing an empty message over the old file must leave none of the earlier text behind.
    WriteDocumentFile(path, {});
    EXPECT_EQ(ReadDocumentFile(path).text, Message{});
}

// Saved again without edits, a document keeps its bytes, font and size.
TEST(DocumentFile, SaveOpenSaveKeepsBytesAndFont) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rtf"));
    // As a word processor writes it: 10 pt Arial.
    ASSERT_TRUE(WriteFileBytes(
        path, "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
              "{\\f1\\fnil\\fcharset1 HG_EFF;}}\\pard\\f0\\fs20 \\'cf\\'f0\\'e8{\\f1\\'b1}\\par}"));
    const Document opened = ReadDocumentFile(path);
    // RTF counts sizes in half points, so 10 pt is 20. The font is that of the text, although a
    // run in a second font follows.
    EXPECT_EQ(opened.font, (TextFont{QStringLiteral("Arial"), 20}));
    WriteDocumentFile(path, opened.text, opened.font);
    const QByteArray first = ReadFileBytes(path);
    EXPECT_TRUE(first.contains("\\fcharset204 Arial;")) << first.toStdString();
    EXPECT_TRUE(first.contains("\\fs20 ")) << first.toStdString();
    const Document again = ReadDocumentFile(path);
    EXPECT_EQ(again.text, opened.text);
    WriteDocumentFile(path, again.text, again.font);
    // The bytes are compared with the first save, not with the word processor's file, whose layout
    // the writer need not repeat.
    EXPECT_EQ(ReadFileBytes(path), first);
}

TEST(DocumentFile, FailuresNameTheFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.rtf"));
    const QString deep = dir.filePath(QStringLiteral("deep.rtf"));
    // These braces come on top of the opening group, so the nesting goes past the limit and the
    // reader must give up.
    ASSERT_TRUE(WriteFileBytes(deep, "{\\rtf1 " + QByteArray(kMaxRtfGroupDepth + 1, '{')));
    const QString intoMissingFolder = dir.filePath(QStringLiteral("no/such/folder.rtf"));
    // Returns the message of a DocumentError, or an empty string if nothing was thrown; the
    // contains checks then fail. Another exception type is not caught and fails the test as well.
    const auto errorOf = [](const auto& call) {
        try {
            call();
        } catch (const DocumentError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_TRUE(
        errorOf([&] { ReadDocumentFile(missing); }).contains(QStringLiteral("missing.rtf")));
    EXPECT_TRUE(errorOf([&] { ReadDocumentFile(deep); }).contains(QStringLiteral("deep.rtf")));
    // A folder exists but cannot be read as a document, so testing for existence alone would not
    // be enough.
    EXPECT_TRUE(errorOf([&] { ReadDocumentFile(dir.path()); }).contains(dir.path()));
    EXPECT_TRUE(errorOf([&] {
                    WriteDocumentFile(intoMissingFolder, {});
                }).contains(QStringLiteral("folder.rtf")));
}
