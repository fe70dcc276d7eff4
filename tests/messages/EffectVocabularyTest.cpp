/*
 * Pins down the effect vocabulary: how the palettes are grouped, which codes each board kind
 * accepts, and how tags and codes map to each other. PaletteGroups supplies the entries for the
 * 8-dot and 16-dot kinds, and the tests feed them to IsAcceptedCode, CodeForTag and TagForCode, so
 * the three views of a code have to agree. A fixed table of edge codes covers acceptance apart
 * from the palettes.
 */
#include "messages/EffectVocabulary.h"

#include <gtest/gtest.h>

#include <set>

using namespace ornivel;

TEST(EffectVocabulary, GroupsHaveTheirHeadingsAndSizes) {
    struct Expect {
        const char* heading;
        std::size_t n8;
        std::size_t n16;
    };
    // One table serves both kinds: the seven 8-dot groups carry the headings of the first seven
    // 16-dot groups, in the same order. The 0 in the last row is not compared, because the check
    // on p8.size() stops at index 6.
    const Expect expected[] = {
        {"Движение справа налево", 6, 6},
        {"Эффекты появления", 11, 22},
        {"Паузы", 6, 8},
        {"Шрифты", 4, 3},
        {"Время и дата", 4, 4},
        {"Центровка текста", 2, 2},
        {"Разное", 4, 4},
        {"Управление", 0, 3},
    };
    const auto p8 = PaletteGroups(PaletteKind::Dots8);
    const auto p16 = PaletteGroups(PaletteKind::Dots16);
    ASSERT_EQ(p8.size(), 7u);
    ASSERT_EQ(p16.size(), 8u);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(p16[i].heading, expected[i].heading);
        EXPECT_EQ(p16[i].entries.size(), expected[i].n16) << expected[i].heading;
        if (i < p8.size()) {
            EXPECT_STREQ(p8[i].heading, expected[i].heading);
            EXPECT_EQ(p8[i].entries.size(), expected[i].n8) << expected[i].heading;
        }
    }
}

TEST(EffectVocabulary, EveryPaletteEntryIsInItsAcceptedSet) {
    for (auto kind : {PaletteKind::Dots8, PaletteKind::Dots16})
        for (const auto& g : PaletteGroups(kind))
            for (const auto& e : g.entries)
                EXPECT_TRUE(IsAcceptedCode(kind, e.code)) << e.tag;
}

TEST(EffectVocabulary, AcceptedSetsAtTheirEdges) {
    struct Case {
        int code;
        bool in8;
        bool in16;
    };
    // Most rows sit beside a boundary: 73 is refused by both kinds and 74 accepted by both, while
    // 227 is for 16 dots only and 228 for both.
    const Case cases[] = {
        {0, false, false},   {47, false, false},  {48, false, true},   {50, false, true},
        {51, false, false},  {73, false, false},  {74, true, true},    {81, false, true},
        {92, false, true},   {93, false, false},  {94, true, true},    {98, false, false},
        {104, true, true},   {125, true, true},   {126, false, false}, {166, false, false},
        {175, true, true},   {176, false, false}, {184, true, true},   {185, false, false},
        {202, true, true},   {226, false, true},  {227, false, true},  {228, true, true},
        {229, true, true},   {230, false, false}, {235, true, true},   {240, false, true},
        {255, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAcceptedCode(PaletteKind::Dots8, std::uint8_t(c.code)), c.in8) << c.code;
        EXPECT_EQ(IsAcceptedCode(PaletteKind::Dots16, std::uint8_t(c.code)), c.in16) << c.code;
    }
}

TEST(EffectVocabulary, TagsAndCodesAreOneToOne) {
    std::set<int> codes;
    for (auto kind : {PaletteKind::Dots8, PaletteKind::Dots16})
        for (const auto& g : PaletteGroups(kind))
            for (const auto& e : g.entries) {
                // Entries keep their tag with brackets, the lookups work without: "<V1>" becomes
                // "V1>" and then "V1".
                const QString tag = QString::fromUtf8(e.tag).mid(1).chopped(1);
                EXPECT_EQ(CodeForTag(tag), e.code) << e.tag;
                EXPECT_EQ(TagForCode(e.code), tag) << e.tag;
                codes.insert(e.code);
            }
    // The palettes list 37 and 52 entries; a code that occurs in both counts once in the set.
    EXPECT_EQ(codes.size(), 56u);
    EXPECT_EQ(CodeForTag(u"v1"), std::nullopt); // case matters
    EXPECT_EQ(TagForCode(183), QString());
}

TEST(EffectVocabulary, CodeWithTwoMeaningsHasTwoCaptions) {
    // Index 1 is the group of appearance effects in both palettes. If code 114 were not there, the
    // empty result would fail the comparison.
    const auto d10In = [](PaletteKind kind) {
        for (const auto& e : PaletteGroups(kind)[1].entries)
            if (e.code == 114)
                return e.Caption();
        return QString();
    };
    EXPECT_EQ(d10In(PaletteKind::Dots8), QStringLiteral("<d10> Появление по буквам"));
    EXPECT_EQ(d10In(PaletteKind::Dots16), QStringLiteral("<d10> Шторки к центру"));
}
