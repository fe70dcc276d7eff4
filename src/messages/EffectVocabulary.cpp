/*
 * Holds the effect palettes of both board heights as static tables and answers lookups over them.
 * Entries are gathered into groups, and the groups into one array per height, which PaletteGroups
 * hands out. The tag lookups go through a table built from those same groups on first use, so a
 * new palette entry reaches them by itself. The accepted ranges are a separate list and have to be
 * kept in step by hand.
 */
#include "messages/EffectVocabulary.h"

#include <array>

namespace ornivel {
namespace {

// Shared by both heights. A higher number means slower movement, from 1, the fastest, to 6.
constexpr PaletteEntry kSpeed[] = {
    {"<V1>", Code(EffectCode::Speed1), "Движение со скоростью 1 (самая быстрая скорость)"},
    {"<V2>", Code(EffectCode::Speed2), "Движение со скоростью 2"},
    {"<V3>", Code(EffectCode::Speed3), "Движение со скоростью 3"},
    {"<V4>", Code(EffectCode::Speed4), "Движение со скоростью 4"},
    {"<V5>", Code(EffectCode::Speed5), "Движение со скоростью 5"},
    {"<V6>", Code(EffectCode::Speed6), "Движение со скоростью 6 (самая медленная скорость)"},
};

// Concatenates two entry arrays at compile time, a first and then b, so that a group can share a
// common part and still be one contiguous span. Both sizes are deduced from the arguments, and the
// order given is the order shown in the palette.
template <std::size_t A, std::size_t B>
constexpr std::array<PaletteEntry, A + B> Join(const PaletteEntry (&a)[A],
                                               const PaletteEntry (&b)[B]) {
    std::array<PaletteEntry, A + B> out{};
    for (std::size_t i = 0; i < A; ++i)
        out[i] = a[i];
    for (std::size_t i = 0; i < B; ++i)
        out[A + i] = b[i];
    return out;
}

// The appearance effects that mean the same on both heights, codes 104 to 113. The entries that
// differ follow in the two arrays below.
constexpr PaletteEntry kAppearanceCommon[] = {
    {"<d0>", Code(EffectCode::Appear0), "Мгновенное появление"},
    {"<d1>", Code(EffectCode::Appear1), "Появление снизу с замещением предыдущего текста"},
    {"<d2>", Code(EffectCode::Appear2), "Появление сверху с замещением предыдущего текста"},
    {"<d3>", Code(EffectCode::Appear3), "Появление снизу с выталкиванием предыдущего текста"},
    {"<d4>", Code(EffectCode::Appear4), "Появление сверху с выталкиванием предыдущего текста"},
    {"<d5>", Code(EffectCode::Appear5), "Плавное появление по точкам"},
    {"<d6>", Code(EffectCode::Appear6), "Шторки к центру с замещением предыдущего текста"},
    {"<d7>", Code(EffectCode::Appear7), "Шторки к центру с выталкиванием предыдущего текста"},
    {"<d8>", Code(EffectCode::Appear8), "Шторки от центра с замещением предыдущего текста"},
    {"<d9>", Code(EffectCode::Appear9), "Шторки от центра с выталкиванием предыдущего текста"},
};
// Code 114 is described differently for each height, so <d10> stands in both height-specific
// arrays and not in the common one. The tag and code must stay equal in both, because the tag
// table has one slot per code.
constexpr PaletteEntry kAppearanceOnly8[] = {
    {"<d10>", Code(EffectCode::Appear10), "Появление по буквам"},
};
constexpr PaletteEntry kAppearanceOnly16[] = {
    {"<d10>", Code(EffectCode::Appear10), "Шторки к центру"},
    {"<d11>", Code(EffectCode::Appear11), "Шторки от центра"},
    {"<d12>", Code(EffectCode::Appear12), "Шторки горизонтальные к центру"},
    {"<d13>", Code(EffectCode::Appear13), "Шторки горизонтальные от центра"},
    {"<d14>", Code(EffectCode::Appear14), "Появление по буквам слева"},
    {"<d15>", Code(EffectCode::Appear15), "Появление по буквам резинка"},
    {"<d16>", Code(EffectCode::Appear16), "Появление по буквам сверху"},
    {"<d17>", Code(EffectCode::Appear17), "Появление по буквам снизу"},
    {"<d18>", Code(EffectCode::Appear18), "Появление по буквам чередование"},
    {"<d19>", Code(EffectCode::Appear19), "Появление по буквам печать"},
    {"<d20>", Code(EffectCode::Appear20), "Движение справа налево с паузами"},
    {"<d21>", Code(EffectCode::Appear21), "Движение слева направо с паузами"},
};
// The joined arrays are named constants with static storage because the palette groups keep only
// spans into them. This one has 10 + 1 = 11 entries, the next 10 + 12 = 22.
constexpr auto kAppearance8 = Join(kAppearanceCommon, kAppearanceOnly8);
constexpr auto kAppearance16 = Join(kAppearanceCommon, kAppearanceOnly16);

// <P0> comes first in the palette although its code, 175, lies apart from the run 161 to 165. The
// numbers are not proportional to the time: <P2> is 1 second, <P3> is 3.
constexpr PaletteEntry kPauses8[] = {
    {"<P0>", Code(EffectCode::PauseOff), "Отмена автопаузы"},
    {"<P1>", Code(EffectCode::Pause1), "Пауза 0,5 секунды"},
    {"<P2>", Code(EffectCode::Pause2), "Пауза 1 секунда"},
    {"<P3>", Code(EffectCode::Pause3), "Пауза 3 секунды"},
    {"<P4>", Code(EffectCode::Pause4), "Пауза 5 секунд"},
    {"<P5>", Code(EffectCode::Pause5), "Пауза 10 секунд"},
};
constexpr PaletteEntry kBlink16[] = {
    {"<BL>", Code(EffectCode::Blink), "Мигание"},
    {"<BI>", Code(EffectCode::BlinkInverse), "Мигание инверсное"},
};
// The blink effects have no heading of their own and appear at the end of the 16-dot pause group,
// after its six pauses.
constexpr auto kPauses16 = Join(kPauses8, kBlink16);

constexpr PaletteEntry kFonts8[] = {
    {"<F6>", Code(EffectCode::Font6), "Использовать стандартный шрифт 6х8 точек"},
    {"<F8>", Code(EffectCode::Font8), "Использовать стандартный шрифт 8х8 точек"},
    {"<FV1>", Code(EffectCode::FontV1), "Вертикальный шрифт 1"},
    {"<FV2>", Code(EffectCode::FontV2), "Вертикальный шрифт 2"},
};
// Shares no code with the 8-dot fonts: these are 226 to 228, those are 224, 225, 232 and 233.
constexpr PaletteEntry kFonts16[] = {
    {"<F12>", Code(EffectCode::Font12), "Использовать стандартный шрифт 12х16 точек"},
    {"<F16>", Code(EffectCode::Font16), "Использовать стандартный шрифт 16х16 точек"},
    {"<FU1>", Code(EffectCode::FontU1), "Загружаемый шрифт 1"},
};

constexpr PaletteEntry kTime[] = {
    {"<T1>", Code(EffectCode::Time), "Выводит текущее время"},
    {"<T2>", Code(EffectCode::Date), "Выводит текущую дату"},
    {"<T3>", Code(EffectCode::Weekday), "Выводит день недели"},
    {"<T4>", Code(EffectCode::Year), "Выводит год"},
};

constexpr PaletteEntry kCentring[] = {
    {"<C0>", Code(EffectCode::CentringOff), "Выключает автоматическую центровку текста"},
    {"<C1>", Code(EffectCode::CentringOn), "Включает автоматическую центровку текста"},
};

constexpr PaletteEntry kMisc8[] = {
    {"<*C>", Code(EffectCode::Temperature), "Вставить значение температуры"},
    {"<MM>", Code(EffectCode::Pressure), "Вставить значение давления"},
    {"<RH>", Code(EffectCode::Humidity), "Относительная влажность"},
    {"<mR>", Code(EffectCode::Radiation), "Радиационный фон"},
};
// The same codes and tags as kMisc8; only the humidity description differs, so a change to a code
// or tag belongs in both.
constexpr PaletteEntry kMisc16[] = {
    {"<*C>", Code(EffectCode::Temperature), "Вставить значение температуры"},
    {"<MM>", Code(EffectCode::Pressure), "Вставить значение давления"},
    {"<RH>", Code(EffectCode::Humidity), "Относительная влажность воздуха"},
    {"<mR>", Code(EffectCode::Radiation), "Радиационный фон"},
};

constexpr PaletteEntry kControl16[] = {
    {"<S0>", Code(EffectCode::OneLine), "Однострочный режим"},
    {"<S1>", Code(EffectCode::UpperLine), "Верхняя строка (двухстрочный режим)"},
    {"<S2>", Code(EffectCode::LowerLine), "Нижняя строка (двухстрочный режим)"},
};

// Headings used by both palettes, kept once so that the same group reads alike on either height.
constexpr const char* kHeadSpeed = "Движение справа налево";
constexpr const char* kHeadAppearance = "Эффекты появления";
constexpr const char* kHeadPauses = "Паузы";
constexpr const char* kHeadFonts = "Шрифты";
constexpr const char* kHeadTime = "Время и дата";
constexpr const char* kHeadCentring = "Центровка текста";
constexpr const char* kHeadMisc = "Разное";

// The order here is the order in which PaletteGroups returns the groups. Each group refers to its
// entry array without copying it.
const PaletteGroup kPalette8[] = {
    {kHeadSpeed, kSpeed},    {kHeadAppearance, kAppearance8},
    {kHeadPauses, kPauses8}, {kHeadFonts, kFonts8},
    {kHeadTime, kTime},      {kHeadCentring, kCentring},
    {kHeadMisc, kMisc8},
};

// The same seven headings in the same order as the 8-dot palette, followed by the line-mode group
// that only this height has.
const PaletteGroup kPalette16[] = {
    {kHeadSpeed, kSpeed},     {kHeadAppearance, kAppearance16},
    {kHeadPauses, kPauses16}, {kHeadFonts, kFonts16},
    {kHeadTime, kTime},       {kHeadCentring, kCentring},
    {kHeadMisc, kMisc16},     {"Управление", kControl16},
};

// A run of codes with both ends included; a single code is written with first equal to last.
struct Range {
    std::uint8_t first, last;
};

// Wider than the 8-dot palette: 115 to 125, 183 and 184 are accepted although no entry there
// offers them. Codes 226 and 227, the 12- and 16-dot fonts, fall in the gap between the ranges 224
// to 225 and 228 to 229 and are refused. A code added to the palette must also lie in one of these
// ranges, or IsAcceptedCode refuses what the palette offers.
constexpr Range kAccepted8[] = {{Code(EffectCode::BlinkInverse), Code(EffectCode::Blink)},
                                {94, Code(EffectCode::CentringOn)},
                                {Code(EffectCode::Appear0), Code(EffectCode::Appear21)},
                                {Code(EffectCode::Pause1), Code(EffectCode::Pause5)},
                                {Code(EffectCode::PauseOff), Code(EffectCode::PauseOff)},
                                {Code(EffectCode::Speed1), 184},
                                {Code(EffectCode::Time), Code(EffectCode::Year)},
                                {Code(EffectCode::Temperature), Code(EffectCode::Radiation)},
                                {Code(EffectCode::Font6), Code(EffectCode::Font8)},
                                {Code(EffectCode::FontU1), Code(EffectCode::FontU2)},
                                {Code(EffectCode::FontV1), Code(EffectCode::FontV4)}};
// Adds the line modes 48 to 50 and a few codes without a palette name to the 8-dot set, and closes
// its font gap: 224 to 229 is one run here.
constexpr Range kAccepted16[] = {{Code(EffectCode::OneLine), Code(EffectCode::LowerLine)},
                                 {Code(EffectCode::BlinkInverse), Code(EffectCode::Blink)},
                                 {81, 83},
                                 {92, 92},
                                 {94, Code(EffectCode::CentringOn)},
                                 {Code(EffectCode::Appear0), Code(EffectCode::Appear21)},
                                 {Code(EffectCode::Pause1), Code(EffectCode::Pause5)},
                                 {Code(EffectCode::PauseOff), Code(EffectCode::PauseOff)},
                                 {Code(EffectCode::Speed1), 184},
                                 {Code(EffectCode::Time), Code(EffectCode::Year)},
                                 {Code(EffectCode::Temperature), Code(EffectCode::Radiation)},
                                 {Code(EffectCode::Font6), Code(EffectCode::FontU2)},
                                 {Code(EffectCode::FontV1), Code(EffectCode::FontV4)},
                                 {240, 240}};

// Tag table over both palettes; every tag names one code and every code has at most one tag.
struct TagTable {
    // Indexed by the code itself; an empty string marks a code without a tag.
    std::array<QString, 256> byCode;
    // A code found in both palettes is written twice, the 16-dot entry last, which changes nothing
    // as long as both carry the same tag.
    TagTable() {
        for (auto kind : {PaletteKind::Dots8, PaletteKind::Dots16})
            for (const auto& group : PaletteGroups(kind))
                for (const auto& e : group.entries) {
                    const QString tag = QString::fromUtf8(e.tag);
                    // Strips the angle brackets: "<d10>" has 5 characters, so 3 are taken from
                    // index 1, giving "d10".
                    byCode[e.code] = tag.mid(1, tag.size() - 2);
                }
    }
};

// The table is built on the first call; the language makes that initialization happen once even
// when several threads arrive together.
const TagTable& Tags() {
    static const TagTable t;
    return t;
}

} // namespace

// Keeps the angle brackets, unlike TagForCode, which returns the bare tag.
QString PaletteEntry::Caption() const {
    return QString::fromUtf8(tag) + u' ' + QString::fromUtf8(description);
}

// The span points to static data and stays valid for the whole run of the program.
std::span<const PaletteGroup> PaletteGroups(PaletteKind kind) {
    if (kind == PaletteKind::Dots16)
        return kPalette16;
    return kPalette8;
}

// A linear scan of the ranges for that height. Code 81 lies in 81 to 83 for 16 dots but between 75
// and 94 for 8 dots, so only the former accepts it. Zero lies below the first range of both lists.
bool IsAcceptedCode(PaletteKind kind, std::uint8_t code) {
    const std::span<const Range> ranges = kind == PaletteKind::Dots16
                                              ? std::span<const Range>(kAccepted16)
                                              : std::span<const Range>(kAccepted8);
    for (const auto& r : ranges)
        if (code >= r.first && code <= r.last)
            return true;
    return false;
}

// Expects the tag without brackets and searches both palettes at once, so a tag found here may
// still have a code that IsAcceptedCode refuses for one height.
std::optional<std::uint8_t> CodeForTag(QStringView tag) {
    const auto& byCode = Tags().byCode;
    // Starts at 1 because 0 is no effect. The isEmpty test keeps an empty tag from matching the
    // first code that has none.
    for (unsigned code = 1; code < byCode.size(); ++code)
        if (!byCode[code].isEmpty() && byCode[code] == tag)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

// A byte cannot exceed 255, so the index always fits the 256 slots.
QString TagForCode(std::uint8_t code) {
    return Tags().byCode[code];
}

} // namespace ornivel
