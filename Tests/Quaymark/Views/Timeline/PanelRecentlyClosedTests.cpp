#include "Views/Timeline/PanelRecentlyClosed.hpp"

#include <gtest/gtest.h>

// The recently closed items follow the closed-tab store: new entries call attention once, the
// filter offers each browser once.

using namespace quaymark;

namespace {

BrowserClosedTabStore::Entry closedEntry(const QString& url, const QString& bundle, int minute)
{
    return {url, QStringLiteral("Title ") + url, bundle, QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC)};
}

} // namespace

TEST(PanelRecentlyClosed, CountsOnlyEntriesNewSinceTheLastLook)
{
    PanelRecentlyClosed closed;
    const auto a = closedEntry(QStringLiteral("https://a.example/"), QStringLiteral("com.x"), 1);
    const auto b = closedEntry(QStringLiteral("https://b.example/"), QStringLiteral("com.y"), 2);
    EXPECT_EQ(closed.observe({a}), 0); // kept from an earlier run
    EXPECT_EQ(closed.observe({b, a}), 1);
    EXPECT_EQ(closed.observe({b, a}), 0);
    // The same address closed again later is new; a reopened one simply goes.
    const auto again = closedEntry(a.url, a.bundleIdentifier, 5);
    EXPECT_EQ(closed.observe({again, b}), 1);
    EXPECT_EQ(closed.observe({b}), 0);
    ASSERT_EQ(closed.items().size(), 1);
    EXPECT_EQ(closed.items().first().url, b.url);
    EXPECT_EQ(closed.items().first().title, b.title);
    EXPECT_EQ(closed.timelineTotal({}, true), 1);
}

TEST(PanelRecentlyClosed, OffersEachBrowserOnceRunningOnesFirst)
{
    PanelRecentlyClosed closed;
    closed.observe({closedEntry("https://1.example/", "com.x", 3), closedEntry("https://2.example/", "com.y", 2),
                    closedEntry("https://3.example/", "com.x", 1)});
    RunningAppInfo running;
    running.id = QStringLiteral("app-y");
    running.bundleIdentifier = QStringLiteral("com.y");
    running.name = QStringLiteral("Browser Y");
    const QList<PanelClosedFilterOption> options = closed.filterOptions({running});
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].id, QStringLiteral("b:com.y"));
    EXPECT_EQ(options[0].name, QStringLiteral("Browser Y"));
    EXPECT_EQ(options[1].id, QStringLiteral("b:com.x"));
    EXPECT_EQ(options[1].name, QStringLiteral("com.x")); // not installed: named by its identifier
}
