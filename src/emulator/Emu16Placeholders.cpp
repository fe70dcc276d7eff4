#include "emulator/Emu16Placeholders.h"

#include <QString>

#include "messages/CodePage.h"

namespace ornivel::emulator {

namespace {

constexpr std::uint8_t kTime = 193, kDate = 194, kWeekday = 195, kYear = 196;
constexpr std::uint8_t kTemperature = 200, kPressure = 201;

struct Bcd {
    int tens;
    int units;
};

// A clock chip register as the board reads it: the tens digit has only three bits.
Bcd Register(int value) {
    return {(value / 10) & 7, value % 10};
}

std::uint8_t Digit(int d) {
    return std::uint8_t('0' + d);
}
std::uint8_t DigitOrSpace(int d) {
    return d == 0 ? std::uint8_t(' ') : Digit(d);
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

bool IsPlaceholderCode(std::uint8_t code) {
    return (code >= kTime && code <= kYear) || code == kTemperature || code == kPressure;
}

std::vector<std::uint8_t> PlaceholderBytes(std::uint8_t code, const QDateTime& now) {
    std::vector<std::uint8_t> out;
    const QDate date = now.date();
    const QTime time = now.time();
    switch (code) {
    case kTime: {
        const Bcd h = Register(time.hour());
        const Bcd m = Register(time.minute());
        out = {DigitOrSpace(h.tens), Digit(h.units), ':', Digit(m.tens), Digit(m.units)};
        break;
    }
    case kDate: {
        const Bcd d = Register(date.day());
        const Bcd m = Register(date.month());
        out = {DigitOrSpace(d.tens), Digit(d.units), 0x10};
        const int month = m.tens * 10 + m.units;
        if (month >= 1 && month <= 12)
            AppendOem(out, QString::fromUtf8(kMonths[month - 1]));
        break;
    }
    case kWeekday: {
        const int reg = date.dayOfWeek() % 7 + 1; // Qt counts from Monday = 1
        AppendOem(out, QString::fromUtf8(kWeekdays[reg - 1]));
        break;
    }
    case kYear: {
        const Bcd y = Register(((date.year() % 100) + 100) % 100);
        out = {'2', '0', Digit(y.tens), Digit(y.units)};
        break;
    }
    case kTemperature:
        out = {'+', 'X', 'X', 0x0C, codepage::UnicodeToOem(u'С')};
        break;
    case kPressure:
        out = {'X', 'X', 'X', ' '};
        break;
    default:
        break;
    }
    return out;
}

} // namespace ornivel::emulator
