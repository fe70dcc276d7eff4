/*
 * Turns a code and a moment into display bytes: clock values pass through Register before they are
 * formatted or used as an index, names go from UTF-8 through QString to the OEM code page, and the
 * sensor codes give fixed text that ignores the clock.
 */
#include "emulator/Emu16Placeholders.h"

#include <QString>

#include "emulator/ClockFields.h"
#include "emulator/GlyphTables.h"
#include "messages/CodePage.h"
#include "messages/EffectCode.h"

namespace ornivel {

namespace {

// A clock chip register as the board reads it: two BCD digits, the tens digit kept to 3 bits.
int Register(int value) {
    // Tens digits 8 and 9 lose their top bit: 59 stays 59, but 85 becomes 5 and 97 becomes 17.
    return (value / 10 & 7) * 10 + value % 10;
}

void AppendOem(std::vector<std::uint8_t>& out, const QString& text) {
    for (const QChar c : text)
        out.push_back(codepage::UnicodeToOem(c.unicode()));
}

const char* const kMonths[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                 "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
// Indexed by the weekday register: 1 is Sunday.
const char* const kWeekdays[7] = {"воскресенье", "понедельник", "вторник", "среда",
                                  "четверг",     "пятница",     "суббота"};

} // namespace

// Both tests rely on the order of the enumerators; a code added inside either range also needs a
// case in PlaceholderBytes, or its text is empty.
bool IsPlaceholderCode(std::uint8_t code) {
    return InRange(code, EffectCode::Time, EffectCode::Year) ||
           InRange(code, EffectCode::Temperature, EffectCode::Pressure);
}

std::vector<std::uint8_t> PlaceholderBytes(std::uint8_t code, const QDateTime& now) {
    std::vector<std::uint8_t> out;
    const QDate date = now.date();
    const QTime time = now.time();
    switch (EffectCode(code)) {
    case EffectCode::Time:
        out = TimeField(Register(time.hour()), Register(time.minute()), LeadingZero::Space);
        break;
    case EffectCode::Date: {
        AppendTwoDigits(out, Register(date.day()), LeadingZero::Space);
        out.push_back(0x10);
        const int month = Register(date.month());
        // An invalid QDate has month 0, which would index before the table.
        if (month >= 1 && month <= 12)
            AppendOem(out, QString::fromUtf8(kMonths[month - 1]));
        break;
    }
    case EffectCode::Weekday: {
        // Sunday, 7 in Qt, gives 1 and Monday gives 2.
        const int reg = date.dayOfWeek() % 7 + 1; // Qt counts from Monday = 1
        AppendOem(out, QString::fromUtf8(kWeekdays[reg - 1]));
        break;
    }
    case EffectCode::Year:
        // Adding 100 keeps the remainder of a negative year from going below zero.
        out = YearField(Register(((date.year() % 100) + 100) % 100));
        break;
    case EffectCode::Temperature:
        out = {'+', 'X', 'X', kDegreeGlyph, codepage::UnicodeToOem(u'С')};
        break;
    case EffectCode::Pressure:
        out = {'X', 'X', 'X', ' '};
        break;
    default:
        break;
    }
    return out;
}

} // namespace ornivel
