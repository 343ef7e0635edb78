#include "Models/Browsers/BrowserTabSelectionState.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {
const QStringList tabs{QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2"),
                       QStringLiteral("t3"), QStringLiteral("t4"), QStringLiteral("t5")};
const auto firstWindow = BrowserTabSelectionGroup::chrome(QStringLiteral("w1"));
const auto secondWindow = BrowserTabSelectionGroup::accessibility(42, 7);

QSet<QString> set(std::initializer_list<const char*> ids)
{
    QSet<QString> result;
    for (const char* id : ids)
        result.insert(QString::fromLatin1(id));
    return result;
}
} // namespace

TEST(BrowserTabSelectionState, ShiftClickSelectsTheRangeFromTheAnchorAndKeepsTheAnchor)
{
    BrowserTabSelectionState state;
    state.modifiedClick(QStringLiteral("t5"), tabs, firstWindow, false, false);
    state.modifiedClick(QStringLiteral("t2"), tabs, firstWindow, false, true);
    EXPECT_EQ(state.selectedIDs, set({"t2", "t3", "t4", "t5"}));
    EXPECT_EQ(state.anchorID, QStringLiteral("t5"));
}

TEST(BrowserTabSelectionState, ShiftWithCommandAddsTheRangeToTheSelection)
{
    BrowserTabSelectionState state;
    state.modifiedClick(QStringLiteral("t0"), tabs, firstWindow, true, false);
    state.modifiedClick(QStringLiteral("t3"), tabs, firstWindow, true, false);
    state.modifiedClick(QStringLiteral("t5"), tabs, firstWindow, true, true);
    EXPECT_EQ(state.selectedIDs, set({"t0", "t3", "t4", "t5"}));
    EXPECT_EQ(state.anchorID, QStringLiteral("t3"));
}

TEST(BrowserTabSelectionState, ShiftClickInAnotherWindowStartsOverThere)
{
    BrowserTabSelectionState state;
    state.modifiedClick(QStringLiteral("t1"), tabs, firstWindow, false, false);
    state.modifiedClick(QStringLiteral("t4"), tabs, secondWindow, false, true);
    EXPECT_EQ(state.group, secondWindow);
    EXPECT_EQ(state.selectedIDs, set({"t4"}));
    EXPECT_EQ(state.anchorID, QStringLiteral("t4"));
}

TEST(BrowserTabSelectionState, ShiftClickOnATabMissingFromTheStripSelectsItAlone)
{
    BrowserTabSelectionState state;
    state.modifiedClick(QStringLiteral("t1"), tabs, firstWindow, false, false);
    state.modifiedClick(QStringLiteral("gone"), tabs, firstWindow, false, true);
    EXPECT_EQ(state.selectedIDs, set({"gone"}));
    EXPECT_EQ(state.anchorID, QStringLiteral("gone"));
}

TEST(BrowserTabSelectionState, CommandTogglesAndAPlainClickClears)
{
    BrowserTabSelectionState state;
    state.modifiedClick(QStringLiteral("t1"), tabs, firstWindow, true, false);
    state.modifiedClick(QStringLiteral("t2"), tabs, firstWindow, true, false);
    state.modifiedClick(QStringLiteral("t1"), tabs, firstWindow, true, false);
    EXPECT_EQ(state.selectedIDs, set({"t2"}));
    state.modifiedClick(QStringLiteral("t4"), tabs, firstWindow, false, false);
    EXPECT_TRUE(state.selectedIDs.isEmpty());
    EXPECT_EQ(state.anchorID, QStringLiteral("t4"));
}

TEST(BrowserTabSelectionGroup, EqualityAndHashFollowCaseAndPayload)
{
    EXPECT_EQ(BrowserTabSelectionGroup::chrome(QStringLiteral("1")), BrowserTabSelectionGroup::chrome(QStringLiteral("1")));
    EXPECT_NE(BrowserTabSelectionGroup::chrome(QStringLiteral("1")), BrowserTabSelectionGroup::chrome(QStringLiteral("2")));
    EXPECT_NE(BrowserTabSelectionGroup::accessibility(1, 2), BrowserTabSelectionGroup::accessibility(2, 1));
    EXPECT_EQ(qHash(BrowserTabSelectionGroup::accessibility(1, 2)), qHash(BrowserTabSelectionGroup::accessibility(1, 2)));
}

TEST(BrowserTabSelectionState, AContextMenuActsOnTheSelectionOnlyFromInsideIt)
{
    struct Case {
        const char* name;
        BrowserTabSelectionGroup clickedGroup;
        const char* tabID;
        QSet<QString> expected;
        bool selectionKept;
    };
    const auto sameNumberOtherProcess = BrowserTabSelectionGroup::accessibility(43, 7);
    const auto samePIDOtherWindow = BrowserTabSelectionGroup::accessibility(42, 8);
    const QList<Case> cases{
        {"inside the selection", firstWindow, "t2", set({"t1", "t2", "t3"}), true},
        {"outside it, same window", firstWindow, "t5", set({"t5"}), false},
        {"same id, another window", secondWindow, "t2", set({"t2"}), false},
    };
    for (const auto& c : cases) {
        BrowserTabSelectionState state;
        state.modifiedClick(QStringLiteral("t1"), tabs, firstWindow, true, false);
        state.modifiedClick(QStringLiteral("t3"), tabs, firstWindow, false, true);
        const BrowserTabSelectionState before = state;
        EXPECT_EQ(state.prepareContextMenu(QString::fromLatin1(c.tabID), c.clickedGroup), c.expected) << c.name;
        if (c.selectionKept) {
            EXPECT_EQ(state, before) << c.name << ": nothing changes, the anchor stays";
        } else {
            EXPECT_EQ(state.group, c.clickedGroup) << c.name;
            EXPECT_EQ(state.selectedIDs, c.expected) << c.name;
            EXPECT_EQ(state.anchorID, QString::fromLatin1(c.tabID)) << c.name;
        }
    }
    // A group of another browser differs by process id or by window number alone.
    BrowserTabSelectionState state;
    state.modifiedClick(QStringLiteral("t1"), tabs, secondWindow, true, false);
    for (const auto& other : {sameNumberOtherProcess, samePIDOtherWindow}) {
        BrowserTabSelectionState copy = state;
        EXPECT_EQ(copy.prepareContextMenu(QStringLiteral("t1"), other), set({"t1"}));
        EXPECT_EQ(copy.group, other);
    }
}
