/*
 * Checks how the bytes of a text file become a string and how a string becomes Windows-1251 bytes.
 * A leading byte order mark selects UTF-8 or UTF-16; without one the bytes are read as
 * Windows-1251.
 */
#include "messages/TextFile.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/PrintQt.h"

using namespace ornivel;

namespace {

// The bytes are a QByteArray so that a row can give its length. UTF-16 data may contain zero
// bytes, at which a plain C string would end.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFileDecode : public ::testing::TestWithParam<DecodeCase> {};

} // namespace

TEST_P(TextFileDecode, SelectsTheEncoding) {
    EXPECT_EQ(DecodeTextFile(GetParam().bytes), GetParam().text);
}

// Bytes without a mark are not guessed at: D0 9F would be "П" in UTF-8 but has to read as "Рџ".
INSTANTIATE_TEST_SUITE_P(
    TextFile, TextFileDecode,
    ::testing::Values(
        DecodeCase{"Windows1251", QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2 \xb9\x88"),
                   QStringLiteral("Привет №€")},
        DecodeCase{"Utf8Bom", QByteArray("\xEF\xBB\xBF\xd0\x9f\xe4\xb8\xad"),
                   QStringLiteral("П中")},
        DecodeCase{"Utf16LeBom", QByteArray("\xFF\xFE\x1f\x04\x2d\x4e", 6), QStringLiteral("П中")},
        DecodeCase{"Utf16BeBom", QByteArray("\xFE\xFF\x04\x1f\x4e\x2d", 6), QStringLiteral("П中")},
        DecodeCase{"Utf8WithoutBomIsWindows1251", QByteArray("\xd0\x9f"), QStringLiteral("Рџ")},
        // Only the first mark is a mark: a second one is text and must survive a rewrite.
        DecodeCase{"SecondMarkIsText", QByteArray("\xFF\xFE\xFF\xFE\x61\x00", 6),
                   QStringLiteral("\uFEFFa")},
        DecodeCase{"SecondUtf8MarkIsText", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\x61"),
                   QStringLiteral("\uFEFFa")},
        DecodeCase{"Empty", QByteArray(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, EncodeAnsiFailsOnlyForMissingCharacters) {
    // The "?" in the input is a real question mark and must not be taken for a failed conversion.
    EXPECT_EQ(EncodeAnsi(u"Я?€"), QByteArray("\xdf?\x88"));
    // One missing character fails the whole call; no partial result comes back.
    EXPECT_EQ(EncodeAnsi(u"a中"), std::nullopt);
}
