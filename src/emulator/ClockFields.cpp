/*
 * Writes the digits of the clock fields; the time and year fields both go through the two-digit
 * writer.
 */
#include "emulator/ClockFields.h"

namespace ornivel {

void AppendTwoDigits(std::vector<std::uint8_t>& out, int value, LeadingZero lead) {
    // The last % 10 keeps this to one digit even for a value past 99: 123 gives 2 here and then 3.
    const int tens = value / 10 % 10;
    if (tens != 0 || lead == LeadingZero::Keep)
        out.push_back(std::uint8_t('0' + tens));
    else if (lead == LeadingZero::Space)
        out.push_back(' ');
    out.push_back(std::uint8_t('0' + value % 10));
}

std::vector<std::uint8_t> TimeField(int hours, int minutes, LeadingZero hourLead) {
    std::vector<std::uint8_t> out;
    AppendTwoDigits(out, hours, hourLead);
    out.push_back(':');
    AppendTwoDigits(out, minutes, LeadingZero::Keep);
    return out;
}

std::vector<std::uint8_t> YearField(int yearInCentury) {
    std::vector<std::uint8_t> out{'2', '0'};
    AppendTwoDigits(out, yearInCentury, LeadingZero::Keep);
    return out;
}

} // namespace ornivel
