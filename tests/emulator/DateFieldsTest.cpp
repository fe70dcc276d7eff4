#include "emulator/DateFields.h"

#include <gtest/gtest.h>

#include "emulator/EffectCodes.h"
#include "emulator/GlyphTables.h"
#include "messages/CodePage.h"
#include "messages/EffectVocabulary.h"

using namespace ornivel;
using namespace ornivel::emulator;

namespace {

QByteArray Oem(const QString& s) {
    QByteArray out;
    for (const QChar c : s)
        out.append(char(codepage::UnicodeToOem(c.unicode())));
    return out;
}

struct FieldCase {
    const char* name;
    std::uint8_t code;
    QDateTime at;
    // Latin letters where the names use a Latin twin of the Cyrillic letter.
    QString expected;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class Fields : public ::testing::TestWithParam<FieldCase> {};

QDateTime At(int y, int mo, int d, int h, int mi) {
    return {QDate(y, mo, d), QTime(h, mi)};
}

} // namespace

TEST_P(Fields, Text) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(FieldText(c.code, c.at), Oem(c.expected));
    EXPECT_TRUE(IsFieldCode(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    DateFields, Fields,
    ::testing::Values(
        FieldCase{"TimeDropsTheHoursZero", code::kTime, At(2024, 1, 1, 9, 5), "9:05"},
        FieldCase{"TimeAtMidnight", code::kTime, At(2024, 1, 1, 0, 0), "0:00"},
        FieldCase{"TimeLate", code::kTime, At(2024, 1, 1, 23, 59), "23:59"},
        FieldCase{"DateInJanuary", code::kDate, At(2024, 1, 5, 0, 0), "5 Янвapя"},
        FieldCase{"DateInMay", code::kDate, At(2024, 5, 31, 0, 0), "31 Maя"},
        FieldCase{"DateInDecember", code::kDate, At(2024, 12, 25, 0, 0), "25 Дeкaбpя"},
        FieldCase{"MondayIsTheFirstName", code::kWeekday, At(2024, 12, 23, 0, 0), "Пoнeдeльник"},
        FieldCase{"SundayIsTheSeventhName", code::kWeekday, At(2024, 12, 29, 0, 0), "Bocкpeceньe"},
        FieldCase{"Year", code::kYear, At(2024, 12, 29, 0, 0), "2024"},
        FieldCase{"YearOfTheNextCentury", code::kYear, At(2105, 1, 1, 0, 0), "2105"},
        FieldCase{"TemperatureSample", code::kTemperature, At(2024, 1, 1, 0, 0),
                  QStringLiteral("25") + QChar(kDegreeGlyph) + u'C'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateFields, OtherCodesInsertNothing) {
    for (const std::uint8_t c : {code::kSpeed1, code::kAppear0, std::uint8_t(201)}) {
        EXPECT_FALSE(IsFieldCode(c));
        EXPECT_TRUE(FieldText(c, At(2024, 1, 1, 0, 0)).isEmpty());
    }
    EXPECT_TRUE(FieldText(code::kDate, QDateTime()).isEmpty()); // no clock, no text
}

TEST(EffectCodes, AreThoseOfTheVocabulary) {
    const std::pair<const char*, std::uint8_t> names[] = {
        {"V1", code::kSpeed1},     {"V6", code::kSpeed6},  {"C0", code::kCentringOff},
        {"C1", code::kCentringOn}, {"d0", code::kAppear0}, {"d1", code::kAppear1},
        {"d2", code::kAppear2},    {"d3", code::kAppear3}, {"d4", code::kAppear4},
        {"d5", code::kAppear5},    {"d6", code::kAppear6}, {"d7", code::kAppear7},
        {"d8", code::kAppear8},    {"d9", code::kAppear9}, {"d10", code::kAppear10},
        {"P1", code::kPause1},     {"P5", code::kPause5},  {"P0", code::kPauseOff},
        {"F6", code::kFont6},      {"F8", code::kFont8},   {"FV1", code::kFontV1},
        {"FV2", code::kFontV2},    {"T1", code::kTime},    {"T2", code::kDate},
        {"T3", code::kWeekday},    {"T4", code::kYear},    {"*C", code::kTemperature},
    };
    for (const auto& [tag, value] : names)
        EXPECT_EQ(CodeForTag(QString::fromLatin1(tag)), value) << tag;
}
