#pragma once
// The digits of the time, date and year fields, written the same way by the 8-row and the
// 16-row engine; only the treatment of a leading zero differs between them. Bytes are code page
// 866 (the digits are ASCII). Pure; any thread.

#include <cstdint>
#include <vector>

namespace ornivel {

// What a tens digit of 0 becomes.
enum class LeadingZero { Keep, Space, Drop };

// value 0..99 as two digits, its tens digit treated as lead says.
void AppendTwoDigits(std::vector<std::uint8_t>& out, int value, LeadingZero lead);

// Hours, ':', minutes in two digits ("9:05" with Drop, " 9:05" with Space).
std::vector<std::uint8_t> TimeField(int hours, int minutes, LeadingZero hourLead);

// '2', '0' and the two digits of the year within its century (0..99).
std::vector<std::uint8_t> YearField(int yearInCentury);

} // namespace ornivel
