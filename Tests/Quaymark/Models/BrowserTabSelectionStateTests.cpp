#include "Models/BrowserTabSelectionState.hpp"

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
