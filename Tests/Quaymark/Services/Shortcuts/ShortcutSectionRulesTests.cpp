// The shortcuts widget's lists: saved sections, display order, the incoming gap and flat indexes.
#include "Services/Shortcuts/ShortcutSectionRules.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include "Quaymark/Services/Shortcuts/ShortcutReorderTestState.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quaymark;
using namespace quaymark::shortcut_drag_test;

namespace {

TEST(ShortcutSectionRules, SavedSectionsDropEmptyValuesAndAHiddenTrashAndSplitByTheUncommonMarks)
{
    AppSettings settings;
    settings.shortcuts = letterItems(QStringLiteral("abcd"));
    settings.shortcuts[1].value.clear();
    settings.shortcuts[2].value = QStringLiteral("  ");
    ShortcutItem trash = TrashShortcut::item();
    settings.shortcuts.append(trash);
    settings.showTrash = false;
    const ShortcutSectionLists lists = ShortcutSectionRules::saved(settings, {letterID('d')});
    EXPECT_EQ(lists.value(ShortcutSection::common), (QList<QUuid>{letterID('a'), letterID('c')}))
        << "an empty value is dropped, blanks stay, the hidden Trash goes";
    EXPECT_EQ(lists.value(ShortcutSection::uncommon), QList<QUuid>{letterID('d')});

    settings.showTrash = true;
    EXPECT_TRUE(ShortcutSectionRules::saved(settings, {}).value(ShortcutSection::common).contains(trash.id));
    const ShortcutSectionLists none = ShortcutSectionRules::saved(AppSettings{}, {});
    EXPECT_TRUE(none.contains(ShortcutSection::common) && none.contains(ShortcutSection::uncommon)) << "both keys always";
}

TEST(ShortcutSectionRules, TheGapStandsAtItsClampedIndexInPlaceOfItsOwnShortcut)
{
    const QList<ShortcutItem> base = letterItems(QStringLiteral("abc"));
    struct Case {
        const char* name;
        LaunchpadShortcutShadow shadow;
        QStringList expected;
    };
    ShortcutItem incoming = letterItem('x');
    const QList<Case> cases{
        {"before the first", {ShortcutSection::common, incoming, 0}, {"x", "a", "b", "c"}},
        {"in the middle", {ShortcutSection::common, incoming, 2}, {"a", "b", "x", "c"}},
        {"a negative index is first", {ShortcutSection::common, incoming, -3}, {"x", "a", "b", "c"}},
        {"past the end is last", {ShortcutSection::common, incoming, 9}, {"a", "b", "c", "x"}},
        {"another section changes nothing", {ShortcutSection::uncommon, incoming, 0}, {"a", "b", "c"}},
        {"an existing shortcut leaves its tile for the gap", {ShortcutSection::common, letterItem('a'), 2}, {"b", "c", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titlesOf(ShortcutSectionRules::displayed(ShortcutSection::common, base, c.shadow)), c.expected) << c.name;
    EXPECT_EQ(titlesOf(ShortcutSectionRules::displayed(ShortcutSection::common, base, std::nullopt)), (QStringList{"a", "b", "c"}));
}

TEST(ShortcutSectionRules, OrderedItemsFollowTheIdsAndSkipUnknownOnes)
{
    const QList<ShortcutItem> shortcuts = letterItems(QStringLiteral("abc"));
    EXPECT_EQ(titlesOf(ShortcutSectionRules::ordered(shortcuts, {letterID('c'), letterID('z'), letterID('a')})),
              (QStringList{"c", "a"}));
}

TEST(ShortcutSectionRules, TheSectionEndIsBehindItsLastShortcutOrWhereTheSectionWouldBegin)
{
    struct Case {
        const char* name;
        QString letters;
        QString uncommon;
        ShortcutSection section;
        qsizetype expected;
        std::optional<qsizetype> first;
    };
    const QList<Case> cases{
        {"common behind its last", "abcd", "bd", ShortcutSection::common, 3, 0},
        {"uncommon behind its last", "abcd", "bc", ShortcutSection::uncommon, 3, 1},
        {"no common: before the first uncommon, not at the end", "abc", "abc", ShortcutSection::common, 0, std::nullopt},
        {"no common, no uncommon: the end", "", "", ShortcutSection::common, 0, std::nullopt},
        {"no uncommon: the end", "ab", "", ShortcutSection::uncommon, 2, std::nullopt},
        {"all common: the end", "ab", "", ShortcutSection::common, 2, 0},
    };
    for (const Case& c : cases) {
        QSet<QUuid> uncommon;
        for (QChar letter : c.uncommon)
            uncommon.insert(letterID(letter));
        const QList<ShortcutItem> shortcuts = letterItems(c.letters);
        EXPECT_EQ(ShortcutSectionRules::sectionEndInsertIndex(c.section, shortcuts, uncommon), c.expected) << c.name;
        EXPECT_EQ(ShortcutSectionRules::firstIndex(c.section, shortcuts, uncommon), c.first) << c.name;
    }
}

TEST(ShortcutSectionRules, TheIconSizeIsClampedAndANonNumberIsTheDefault)
{
    EXPECT_EQ(ShortcutSectionRules::clampedIconSize(10), 22);
    EXPECT_EQ(ShortcutSectionRules::clampedIconSize(40), 40);
    EXPECT_EQ(ShortcutSectionRules::clampedIconSize(100), 64);
    EXPECT_EQ(ShortcutSectionRules::clampedIconSize(std::numeric_limits<double>::quiet_NaN()), 28);
    EXPECT_EQ(ShortcutSectionRules::clampedIconSize(std::numeric_limits<double>::infinity()), 28);
}

} // namespace
