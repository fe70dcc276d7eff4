#pragma once
// The vocabulary of effect codes: the two palettes (8-dot and 16-dot boards) with their groups,
// tags, codes and descriptions, the accepted code set of each height, and the tag <-> code
// lookups used by tagged text. Static data; safe from any thread.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

#include "messages/EffectCode.h"

namespace ornivel {

enum class PaletteKind { Dots8, Dots16 };

struct PaletteEntry {
    const char* tag;         // "<V1>", with the angle brackets, as shown in the palette
    std::uint8_t code;       // the effect code
    const char* description; // UTF-8
    // "<V1> Движение со скоростью 1 ..." : the caption shown in the palette tree.
    QString Caption() const;
};

struct PaletteGroup {
    const char* heading; // UTF-8; a heading carries the code 0, which is no effect
    std::span<const PaletteEntry> entries;
};

// The groups of one palette, in palette order.
std::span<const PaletteGroup> PaletteGroups(PaletteKind kind);

// Whether a palette of that height may insert the code. 0 (a heading) is never accepted.
bool IsAcceptedCode(PaletteKind kind, std::uint8_t code);

// Tag without angle brackets ("V1", "d10", "*C") -> code; nullopt when no palette has it.
// Tags are case-sensitive ("MM" and "mR" differ).
std::optional<std::uint8_t> CodeForTag(QStringView tag);

// Code -> its tag without angle brackets, or an empty string when no palette entry carries it.
QString TagForCode(std::uint8_t code);

} // namespace ornivel
