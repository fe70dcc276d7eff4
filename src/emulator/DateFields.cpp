/*
 * Makes the text that takes the place of a time, date, weekday, year or temperature code. The
 * month and weekday names are converted from Unicode to board bytes once, on first use, and kept
 * in function-local statics. FieldText picks a name by the date, or has the ClockFields helpers
 * write the digits.
 */
#include "emulator/DateFields.h"

#include <algorithm>
#include <array>

#include "emulator/ClockFields.h"
#include "emulator/GlyphTables.h"
#include "messages/CodePage.h"
#include "messages/EffectCode.h"

namespace ornivel {
namespace {

// Cyrillic letters and the Latin letters drawn the same.
constexpr std::array<std::pair<char16_t, char>, 18> kLookalikes = {{
    {u'А', 'A'},
    {u'В', 'B'},
    {u'Е', 'E'},
    {u'К', 'K'},
    {u'М', 'M'},
    {u'Н', 'H'},
    {u'О', 'O'},
    {u'Р', 'P'},
    {u'С', 'C'},
    {u'Т', 'T'},
    {u'Х', 'X'},
    {u'а', 'a'},
    {u'е', 'e'},
    {u'о', 'o'},
    {u'р', 'p'},
    {u'с', 'c'},
    {u'у', 'y'},
    {u'х', 'x'},
}};

// The lookalike table is searched before the code page conversion, so a letter with a Latin twin
// does not reach UnicodeToOem: the first letter of the name for August becomes ASCII A, the second
// is converted.
QByteArray BoardName(const char16_t* name) {
    QByteArray out;
    for (const char16_t* p = name; *p; ++p) {
        const auto twin = std::find_if(kLookalikes.begin(), kLookalikes.end(),
                                       [c = *p](const auto& pair) { return pair.first == c; });
        out.append(twin != kLookalikes.end() ? twin->second : char(codepage::UnicodeToOem(*p)));
    }
    return out;
}

// Callers spell out N, because it cannot be deduced from a braced list.
template <std::size_t N>
std::array<QByteArray, N> BoardNames(const std::array<const char16_t*, N>& names) {
    std::array<QByteArray, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = BoardName(names[i]);
    return out;
}

const std::array<QByteArray, 12>& MonthNames() {
    static const auto names =
        BoardNames<12>({u"Января", u"Февраля", u"Марта", u"Апреля", u"Мая", u"Июня", u"Июля",
                        u"Августа", u"Сентября", u"Октября", u"Ноября", u"Декабря"});
    return names;
}

const std::array<QByteArray, 7>& WeekdayNames() {
    static const auto names = BoardNames<7>(
        {u"Понедельник", u"Вторник", u"Среда", u"Четверг", u"Пятница", u"Суббота", u"Воскресенье"});
    return names;
}

QByteArray Bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

} // namespace

bool IsFieldCode(std::uint8_t c) {
    return InRange(c, EffectCode::Time, EffectCode::Year) || c == Code(EffectCode::Temperature);
}

QByteArray FieldText(std::uint8_t c, const QDateTime& now) {
    // An invalid date reports month and weekday 0, which would index the name tables at -1. The
    // temperature sample is left out as well in that case.
    if (!now.isValid())
        return {};
    const QDate date = now.date();
    switch (EffectCode(c)) {
    case EffectCode::Time:
        return Bytes(TimeField(now.time().hour(), now.time().minute(), LeadingZero::Drop));
    case EffectCode::Date:
        return QByteArray::number(date.day()) + ' ' + MonthNames()[date.month() - 1];
    case EffectCode::Weekday:
        return WeekdayNames()[date.dayOfWeek() - 1]; // Qt counts Monday as 1
    case EffectCode::Year:
        return Bytes(YearField(date.year() % 100));
    case EffectCode::Temperature: {
        // The sample "25°C" as glyph codes: glyphs 2 and 5 draw the digits.
        static constexpr char kSample[] = {2, 5, char(kDegreeGlyph), 'C'};
        // The length is passed because the array has no terminating zero.
        return QByteArray(kSample, sizeof kSample);
    }
    default:
        return {};
    }
}

} // namespace ornivel
