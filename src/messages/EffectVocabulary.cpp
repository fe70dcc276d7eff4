#include "messages/EffectVocabulary.h"

#include <array>

namespace ornivel {
namespace {

constexpr PaletteEntry kSpeed[] = {
    {"<V1>", 177, "Движение со скоростью 1 (самая быстрая скорость)"},
    {"<V2>", 178, "Движение со скоростью 2"},
    {"<V3>", 179, "Движение со скоростью 3"},
    {"<V4>", 180, "Движение со скоростью 4"},
    {"<V5>", 181, "Движение со скоростью 5"},
    {"<V6>", 182, "Движение со скоростью 6 (самая медленная скорость)"},
};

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

constexpr PaletteEntry kAppearanceCommon[] = {
    {"<d0>", 104, "Мгновенное появление"},
    {"<d1>", 105, "Появление снизу с замещением предыдущего текста"},
    {"<d2>", 106, "Появление сверху с замещением предыдущего текста"},
    {"<d3>", 107, "Появление снизу с выталкиванием предыдущего текста"},
    {"<d4>", 108, "Появление сверху с выталкиванием предыдущего текста"},
    {"<d5>", 109, "Плавное появление по точкам"},
    {"<d6>", 110, "Шторки к центру с замещением предыдущего текста"},
    {"<d7>", 111, "Шторки к центру с выталкиванием предыдущего текста"},
    {"<d8>", 112, "Шторки от центра с замещением предыдущего текста"},
    {"<d9>", 113, "Шторки от центра с выталкиванием предыдущего текста"},
};
constexpr PaletteEntry kAppearanceOnly8[] = {
    {"<d10>", 114, "Появление по буквам"},
};
constexpr PaletteEntry kAppearanceOnly16[] = {
    {"<d10>", 114, "Шторки к центру"},
    {"<d11>", 115, "Шторки от центра"},
    {"<d12>", 116, "Шторки горизонтальные к центру"},
    {"<d13>", 117, "Шторки горизонтальные от центра"},
    {"<d14>", 118, "Появление по буквам слева"},
    {"<d15>", 119, "Появление по буквам резинка"},
    {"<d16>", 120, "Появление по буквам сверху"},
    {"<d17>", 121, "Появление по буквам снизу"},
    {"<d18>", 122, "Появление по буквам чередование"},
    {"<d19>", 123, "Появление по буквам печать"},
    {"<d20>", 124, "Движение справа налево с паузами"},
    {"<d21>", 125, "Движение слева направо с паузами"},
};
constexpr auto kAppearance8 = Join(kAppearanceCommon, kAppearanceOnly8);
constexpr auto kAppearance16 = Join(kAppearanceCommon, kAppearanceOnly16);

constexpr PaletteEntry kPauses8[] = {
    {"<P0>", 175, "Отмена автопаузы"}, {"<P1>", 161, "Пауза 0,5 секунды"},
    {"<P2>", 162, "Пауза 1 секунда"},  {"<P3>", 163, "Пауза 3 секунды"},
    {"<P4>", 164, "Пауза 5 секунд"},   {"<P5>", 165, "Пауза 10 секунд"},
};
constexpr PaletteEntry kBlink16[] = {
    {"<BL>", 75, "Мигание"},
    {"<BI>", 74, "Мигание инверсное"},
};
constexpr auto kPauses16 = Join(kPauses8, kBlink16);

constexpr PaletteEntry kFonts8[] = {
    {"<F6>", 224, "Использовать стандартный шрифт 6х8 точек"},
    {"<F8>", 225, "Использовать стандартный шрифт 8х8 точек"},
    {"<FV1>", 232, "Вертикальный шрифт 1"},
    {"<FV2>", 233, "Вертикальный шрифт 2"},
};
constexpr PaletteEntry kFonts16[] = {
    {"<F12>", 226, "Использовать стандартный шрифт 12х16 точек"},
    {"<F16>", 227, "Использовать стандартный шрифт 16х16 точек"},
    {"<FU1>", 228, "Загружаемый шрифт 1"},
};

constexpr PaletteEntry kTime[] = {
    {"<T1>", 193, "Выводит текущее время"},
    {"<T2>", 194, "Выводит текущую дату"},
    {"<T3>", 195, "Выводит день недели"},
    {"<T4>", 196, "Выводит год"},
};

constexpr PaletteEntry kCentring[] = {
    {"<C0>", 96, "Выключает автоматическую центровку текста"},
    {"<C1>", 97, "Включает автоматическую центровку текста"},
};

constexpr PaletteEntry kMisc8[] = {
    {"<*C>", 200, "Вставить значение температуры"},
    {"<MM>", 201, "Вставить значение давления"},
    {"<RH>", 203, "Относительная влажность"},
    {"<mR>", 204, "Радиационный фон"},
};
constexpr PaletteEntry kMisc16[] = {
    {"<*C>", 200, "Вставить значение температуры"},
    {"<MM>", 201, "Вставить значение давления"},
    {"<RH>", 203, "Относительная влажность воздуха"},
    {"<mR>", 204, "Радиационный фон"},
};

constexpr PaletteEntry kControl16[] = {
    {"<S0>", 48, "Однострочный режим"},
    {"<S1>", 49, "Верхняя строка (двухстрочный режим)"},
    {"<S2>", 50, "Нижняя строка (двухстрочный режим)"},
};

constexpr const char* kHeadSpeed = "Движение справа налево";
constexpr const char* kHeadAppearance = "Эффекты появления";
constexpr const char* kHeadPauses = "Паузы";
constexpr const char* kHeadFonts = "Шрифты";
constexpr const char* kHeadTime = "Время и дата";
constexpr const char* kHeadCentring = "Центровка текста";
constexpr const char* kHeadMisc = "Разное";

const PaletteGroup kPalette8[] = {
    {kHeadSpeed, kSpeed},    {kHeadAppearance, kAppearance8},
    {kHeadPauses, kPauses8}, {kHeadFonts, kFonts8},
    {kHeadTime, kTime},      {kHeadCentring, kCentring},
    {kHeadMisc, kMisc8},
};

const PaletteGroup kPalette16[] = {
    {kHeadSpeed, kSpeed},     {kHeadAppearance, kAppearance16},
    {kHeadPauses, kPauses16}, {kHeadFonts, kFonts16},
    {kHeadTime, kTime},       {kHeadCentring, kCentring},
    {kHeadMisc, kMisc16},     {"Управление", kControl16},
};

struct Range {
    std::uint8_t first, last;
};

constexpr Range kAccepted8[] = {{74, 75},   {94, 97},   {104, 125}, {161, 165},
                                {175, 175}, {177, 184}, {193, 196}, {200, 204},
                                {224, 225}, {228, 229}, {232, 235}};
constexpr Range kAccepted16[] = {{48, 50},   {74, 75},   {81, 83},   {92, 92},   {94, 97},
                                 {104, 125}, {161, 165}, {175, 175}, {177, 184}, {193, 196},
                                 {200, 204}, {224, 229}, {232, 235}, {240, 240}};

// Tag table over both palettes; every tag names one code and every code has at most one tag.
struct TagTable {
    std::array<QString, 256> byCode;
    TagTable() {
        for (auto kind : {PaletteKind::Dots8, PaletteKind::Dots16})
            for (const auto& group : PaletteGroups(kind))
                for (const auto& e : group.entries) {
                    const QString tag = QString::fromUtf8(e.tag);
                    byCode[e.code] = tag.mid(1, tag.size() - 2);
                }
    }
};

const TagTable& Tags() {
    static const TagTable t;
    return t;
}

} // namespace

QString PaletteEntry::Caption() const {
    return QString::fromUtf8(tag) + u' ' + QString::fromUtf8(description);
}

std::span<const PaletteGroup> PaletteGroups(PaletteKind kind) {
    if (kind == PaletteKind::Dots16)
        return kPalette16;
    return kPalette8;
}

bool IsAcceptedCode(PaletteKind kind, std::uint8_t code) {
    const std::span<const Range> ranges = kind == PaletteKind::Dots16
                                              ? std::span<const Range>(kAccepted16)
                                              : std::span<const Range>(kAccepted8);
    for (const auto& r : ranges)
        if (code >= r.first && code <= r.last)
            return true;
    return false;
}

std::optional<std::uint8_t> CodeForTag(QStringView tag) {
    const auto& byCode = Tags().byCode;
    for (unsigned code = 1; code < byCode.size(); ++code)
        if (!byCode[code].isEmpty() && byCode[code] == tag)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

QString TagForCode(std::uint8_t code) {
    return Tags().byCode[code];
}

} // namespace ornivel
