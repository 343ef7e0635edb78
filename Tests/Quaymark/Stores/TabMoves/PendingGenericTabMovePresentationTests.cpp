#include "Stores/TabMoves/PendingGenericTabMovePresentation.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

GenericTabInfo pendingMoveTab(quint32 window, int index, const QString& title)
{
    GenericTabInfo tab;
    tab.id = GenericTabInfo::makeID(77, window, index, title);
    tab.ownerPID = 77;
    tab.windowID = window;
    tab.index = index;
    tab.title = title;
    tab.url = "https://" + title + ".example/";
    return tab;
}

GenericWindowTabsInfo pendingMoveWindow(quint32 window, const QStringList& titles)
{
    GenericWindowTabsInfo info;
    info.id = window;
    info.ownerPID = 77;
    for (int i = 0; i < titles.size(); ++i)
        info.tabs << pendingMoveTab(window, i, titles[i]);
    return info;
}

QHash<quint32, GenericWindowTabsInfo> pendingMoveMap(const QStringList& left, const QStringList& right)
{
    return {{1, pendingMoveWindow(1, left)}, {2, pendingMoveWindow(2, right)}};
}

} // namespace

TEST(PendingGenericTabMovePresentation, LaidOverScansForEightSecondsThenTakenBackUnlessConfirmed)
{
    const auto before = pendingMoveMap({"p", "q", "r"}, {"s", "t"});
    const WindowInfo destination{2, 77, "Browser", QString("com.example"), "Window", QRectF(0, 0, 800, 600)};
    const auto pending = PendingGenericTabMovePresentation::start(before, pendingMoveTab(1, 0, "p"), destination, 1, seconds(100));
    ASSERT_TRUE(pending);
    const auto optimistic = pending->optimisticTabsByWindowID;
    const auto moved = pendingMoveMap({"q", "r"}, {"s", "p", "t"});

    struct Case {
        const char* name;
        bool confirmed;
        Duration now;
        QHash<quint32, GenericWindowTabsInfo> scan;
        QHash<quint32, GenericWindowTabsInfo> published;
        bool keepsPending;
    };
    const Case cases[] = {
        {"an old scan within the time: the move laid over it", false, seconds(104), before, optimistic, true},
        {"a scan that shows the move settles it", true, seconds(104), moved, moved, false},
        {"expired, never confirmed, nothing newer: taken back", false, seconds(109), optimistic, before, false},
        {"expired, confirmed: the scan stays", true, seconds(109), optimistic, optimistic, false},
        {"expired, never confirmed, the scan shows something else", false, seconds(109), before, before, false},
    };
    for (const auto& c : cases) {
        auto p = *pending;
        p.isConfirmed = c.confirmed;
        const auto reconciled = p.reconcile(c.scan, c.now);
        EXPECT_EQ(reconciled.tabsByWindowID, c.published) << c.name;
        EXPECT_EQ(reconciled.keepsPending, c.keepsPending) << c.name;
    }

    EXPECT_EQ(pending->rollback(optimistic), before);
    EXPECT_FALSE(pending->rollback(moved)) << "a newer scan wins over the roll-back";
    EXPECT_FALSE(PendingGenericTabMovePresentation::start(before, pendingMoveTab(1, 0, "gone"), destination, 1, {}));
}
