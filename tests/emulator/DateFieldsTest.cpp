/*
 * Checks the text that date and time codes insert into a message, and which codes count as fields
 * at all. FieldText gets the code and the moment as arguments, so results do not depend on the
 * clock of the machine running the tests. The parameterized cases compare its bytes with the
 * expected string passed through Oem, and also require IsFieldCode to accept the code.
 */
#include "emulator/DateFields.h"

#include <gtest/gtest.h>

#include "emulator/GlyphTables.h"
#include "messages/CodePage.h"
#include "messages/EffectCode.h"
#include "support/Oem.h"

using namespace ornivel;
using ornivel::test::Oem;

namespace {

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

// Keep the expected names exactly as typed: the 'a' and 'p' in "Янвapя" are Latin, different
// characters from the Cyrillic ones they resemble. 23 and 29 December 2024 are a Monday and a
// Sunday, the two ends of the weekday names.
INSTANTIATE_TEST_SUITE_P(
    DateFields, Fields,
    ::testing::Values(
        FieldCase{"TimeDropsTheHoursZero", Code(EffectCode::Time), At(2024, 1, 1, 9, 5), "9:05"},
        FieldCase{"TimeAtMidnight", Code(EffectCode::Time), At(2024, 1, 1, 0, 0), "0:00"},
        FieldCase{"TimeLate", Code(EffectCode::Time), At(2024, 1, 1, 23, 59), "23:59"},
        FieldCase{"DateInJanuary", Code(EffectCode::Date), At(2024, 1, 5, 0, 0), "5 Янвapя"},
        FieldCase{"DateInMay", Code(EffectCode::Date), At(2024, 5, 31, 0, 0), "31 Maя"},
        FieldCase{"DateInDecember", Code(EffectCode::Date), At(2024, 12, 25, 0, 0), "25 Дeкaбpя"},
        FieldCase{"MondayIsTheFirstName", Code(EffectCode::Weekday), At(2024, 12, 23, 0, 0),
                  "Пoнeдeльник"},
        FieldCase{"SundayIsTheSeventhName", Code(EffectCode::Weekday), At(2024, 12, 29, 0, 0),
                  "Bocкpeceньe"},
        FieldCase{"Year", Code(EffectCode::Year), At(2024, 12, 29, 0, 0), "2024"},
        FieldCase{"YearWithItsZero", Code(EffectCode::Year), At(2007, 1, 1, 0, 0), "2007"}),
    [](const auto& info) { return std::string(info.param.name); });

// The temperature sample goes in as glyph codes 2, 5, 12 and 67, as the board sends them.
TEST(DateFields, TemperatureSampleIsGlyphCodes) {
    EXPECT_EQ(FieldText(Code(EffectCode::Temperature), At(2024, 1, 1, 0, 0)),
              QByteArray("\x02\x05\x0c\x43"));
    // Ties the constant to the third byte of the sample, 0x0C.
    EXPECT_EQ(kDegreeGlyph, 12);
}

TEST(DateFields, OtherCodesInsertNothing) {
    // Pressure is tested with the speed and appearance codes because it inserts no text either.
    for (const std::uint8_t c :
         {Code(EffectCode::Speed1), Code(EffectCode::Appear0), Code(EffectCode::Pressure)}) {
        EXPECT_FALSE(IsFieldCode(c));
        EXPECT_TRUE(FieldText(c, At(2024, 1, 1, 0, 0)).isEmpty());
    }
    // A default-constructed QDateTime is invalid, so even a real field code such as Date must give
    // empty text.
    EXPECT_TRUE(FieldText(Code(EffectCode::Date), QDateTime()).isEmpty()); // no clock, no text
}
