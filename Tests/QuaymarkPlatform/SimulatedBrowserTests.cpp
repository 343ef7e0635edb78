#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

std::shared_ptr<SimulatedDesktop> browserDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
    if (!desktop)
        quaymark::test_checks::endCase(desktop.error().message().toStdString());
    return *desktop;
}

QStringList tabIds(const SimulatedDesktop& desktop, quint32 window)
{
    QStringList ids;
    if (const auto* browserWindow = desktop.browserWindowFor(window)) {
        for (const auto& tab : browserWindow->tabs)
            ids << tab.id;
    }
    return ids;
}

} // namespace

TEST(SimulatedBrowser, AddingAndClosingTabsKeepsTheActiveTab)
{
    auto desktop = browserDesktop();
    ASSERT_TRUE(desktop->addTab(201, SimulatedTab{QStringLiteral("69"), QStringLiteral("First"), QStringLiteral("https://a.example/")}, 0));
    EXPECT_EQ(tabIds(*desktop, 201), QStringList({"69", "70", "71", "72"}));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 3); // still "Docs"
    EXPECT_FALSE(desktop->addTab(201, SimulatedTab{QStringLiteral("70"), {}, {}})); // ids are unique in a browser

    ASSERT_TRUE(desktop->addTab(201, SimulatedTab{{}, QStringLiteral("New Tab"), QStringLiteral("chrome://newtab/")}, -1, true));
    EXPECT_EQ(tabIds(*desktop, 201).last(), QStringLiteral("81"));
    EXPECT_EQ(desktop->window(201)->title, QStringLiteral("New Tab"));

    ASSERT_TRUE(desktop->closeTab(500, QStringLiteral("69")));
    ASSERT_TRUE(desktop->closeTab(500, QStringLiteral("81")));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 3); // the last tab closed: its left neighbour
    EXPECT_EQ(desktop->window(201)->title, QStringLiteral("Loading page"));

    // The last tab takes its window along.
    ASSERT_TRUE(desktop->closeTab(500, QStringLiteral("80")));
    EXPECT_EQ(desktop->window(202), nullptr);
    EXPECT_FALSE(desktop->closeTab(500, QStringLiteral("80")));
}

TEST(SimulatedBrowser, MovingATabSelectsItInItsNewWindow)
{
    auto desktop = browserDesktop();
    auto observer = desktop->accessibility().createObserver(500);
    ASSERT_TRUE(observer.has_value());
    const auto group = desktop->accessibility().tabGroupElement(202);
    ASSERT_TRUE((*observer)->addNotification(group, QStringLiteral("AXValueChanged")).has_value());
    int strips = 0;
    QObject::connect(observer->get(), &AccessibilityObserver::notified, [&] { ++strips; });

    ASSERT_TRUE(desktop->moveTab(500, QStringLiteral("70"), 202, 0));
    EXPECT_EQ(tabIds(*desktop, 202), QStringList({"70", "80"}));
    EXPECT_EQ(desktop->browserWindowFor(202)->activeTabIndex, 1);
    EXPECT_EQ(desktop->window(202)->title, QStringLiteral("Issues"));
    EXPECT_EQ(tabIds(*desktop, 201), QStringList({"71", "72"}));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 1); // "Docs" moved left with the removal
    EXPECT_EQ(strips, 1);

    // The element of a moved tab keeps its identity.
    const auto tab = desktop->accessibility().tabElement(500, QStringLiteral("70"));
    const auto tabs = desktop->accessibility().copyAttribute(group, QStringLiteral("AXTabs"))->toElements();
    ASSERT_TRUE(tabs.has_value());
    EXPECT_EQ(tabs->first(), tab);

    EXPECT_FALSE(desktop->moveTab(500, QStringLiteral("70"), 301)); // not a browser window
    ASSERT_TRUE(desktop->moveTab(500, QStringLiteral("71"), 202));
    ASSERT_TRUE(desktop->moveTab(500, QStringLiteral("72"), 202));
    EXPECT_EQ(desktop->window(201), nullptr); // emptied windows close
}

TEST(SimulatedBrowser, OpeningABrowserWindowMakesAWindowServerWindow)
{
    auto desktop = browserDesktop();
    SimulatedBrowserWindow browserWindow;
    browserWindow.tabs = {SimulatedTab{QStringLiteral("90"), QStringLiteral("Start"), QStringLiteral("https://start.example/")}};
    const auto number = desktop->openBrowserWindow(500, browserWindow, QRectF(10, 10, 900, 700));
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(desktop->browserWindowFor(*number)->id, QStringLiteral("9"));
    EXPECT_EQ(desktop->windowServer().window(*number)->title, QStringLiteral("Start"));
    EXPECT_FALSE(desktop->openBrowserWindow(600, browserWindow, QRectF(10, 10, 900, 700)).has_value()); // no browser
}
