#pragma once
// The texts that the time, date and sensor codes put into a 16-row line, in code page 866,
// built from the clock as a board's clock chip holds it (two BCD digits per register, the tens
// digit kept to 3 bits). Pure functions; safe from any thread.

#include <QDateTime>

#include <cstdint>
#include <vector>

#include "emulator/Clock.h"

namespace ornivel {

// The text for <T1>..<T4>, <*C> or <MM> at the given moment; empty for any other code.
std::vector<std::uint8_t> PlaceholderBytes(std::uint8_t code, const QDateTime& now);

// Whether the code fills a placeholder text.
bool IsPlaceholderCode(std::uint8_t code);

} // namespace ornivel
