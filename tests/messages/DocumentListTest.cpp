/*
 * Checks the text format that stores a list of values, one per line, by writing each list and
 * reading it back. Every value ends with CR LF. The bytes are Windows-1251 while all characters
 * fit, else UTF-8 with a byte order mark.
 */
#include "messages/DocumentList.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/PrintQt.h"

using namespace ornivel;

namespace {

struct ListCase {
    const char* name;
    QStringList lines;
    QByteArray bytes;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentListFormat : public ::testing::TestWithParam<ListCase> {};

} // namespace

TEST_P(DocumentListFormat, WritesAndReadsBack) {
    EXPECT_EQ(FormatDocumentList(GetParam().lines), GetParam().bytes);
    QStringList expected = GetParam().lines;
    // The break inside a value is lost on writing, so the list read back differs from the input
    // there.
    expected.replaceInStrings(QStringLiteral("\n"), QStringLiteral(" "));
    EXPECT_EQ(ParseDocumentList(GetParam().bytes), expected);
}

// An empty list gives no bytes, while an empty value gives its own CR LF, so the two stay
// distinct.
INSTANTIATE_TEST_SUITE_P(
    DocumentList, DocumentListFormat,
    ::testing::Values(ListCase{"Empty", {}, ""},
                      ListCase{"Windows1251",
                               {QStringLiteral("AllTablo"), QStringLiteral("Привет.rtf"), ""},
                               "AllTablo\r\n\xcf\xf0\xe8\xe2\xe5\xf2.rtf\r\n\r\n"},
                      ListCase{"Utf8WhenWindows1251LacksACharacter",
                               {QStringLiteral("ID1"), QStringLiteral("/home/中.rtf")},
                               "\xEF\xBB\xBFID1\r\n/home/\xe4\xb8\xad.rtf\r\n"},
                      ListCase{"LineBreakInAValueBecomesABlank",
                               {QStringLiteral("a\nb"), QStringLiteral("c")},
                               "a b\r\nc\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentList, AnyLineEndEndsALine) {
    // The last value counts even without a line end.
    EXPECT_EQ(ParseDocumentList("a\rb\nc\r\n\r\nd"), (QStringList{"a", "b", "c", "", "d"}));
    EXPECT_EQ(ParseDocumentList("\xFF\xFE" + QByteArray("a\0\r\0\n\0b\0", 8)),
              (QStringList{"a", "b"}));
}
