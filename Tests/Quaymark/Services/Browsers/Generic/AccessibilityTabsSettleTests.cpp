#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Foundation/Sleeper.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

// Waiting for a tab strip to settle, on a manual clock: time moves only through the pauses.

using namespace quaymark;
using namespace desktopbuilder;
using namespace std::chrono_literals;

namespace {

constexpr qint32 settleBrowserPid = 300;

SimulatedTab settleTab(const QString& id)
{
    SimulatedTab t;
    t.id = id;
    t.title = id;
    t.url = QStringLiteral("https://%1.example/").arg(id);
    return t;
}

class TabStripSettles : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto browser = app(settleBrowserPid, "com.brave.Browser", "Brave Browser");
        browser.browserKind = SimulatedBrowserKind::Other;
        state.applications = {browser};
        desktop = make(state);
        platform = desktop->platform();
        SimulatedBrowserWindow strip;
        strip.tabs = {settleTab("a"), settleTab("b")};
        number = *desktop->openBrowserWindow(settleBrowserPid, strip, QRectF(0, 30, 1200, 800));
        AccessibilityTabsService::Dependencies deps{platform.accessibility, platform.windowServer, platform.permissions,
                                                    nullptr, nullptr};
        deps.clock = &clock;
        deps.sleeper = &sleeper;
        service = std::make_unique<AccessibilityTabsService>(deps);
    }

    AccessibilityTabsService::Element window() const { return desktop->accessibility().windowElement(number); }

    ManualClock clock;
    ManualSleeper sleeper{clock};
    std::shared_ptr<SimulatedDesktop> desktop;
    platform::Platform platform;
    quint32 number = 0;
    std::unique_ptr<AccessibilityTabsService> service;
};

} // namespace

TEST_F(TabStripSettles, ATabThatArrivesLateIsWaitedForUntilTwoPollsAgree)
{
    sleeper.setOnSleep([&](Duration) {
        if (clock.monotonic() == 60ms)
            desktop->addTab(number, settleTab("c"));
    });
    const auto tabs = service->waitForStableIndexedTabs(window(), 3, 1s);
    ASSERT_TRUE(tabs.has_value());
    QStringList titles;
    for (const auto& t : *tabs)
        titles << t.title;
    EXPECT_EQ(titles, QStringList({"a", "b", "c"}));
    // Seen first at 60 ms, the same again 20 ms later.
    EXPECT_EQ(clock.monotonic(), 80ms);
}

TEST_F(TabStripSettles, AStripThatNeverReachesTheCountGivesUpAtTheTimeOut)
{
    EXPECT_FALSE(service->waitForStableIndexedTabs(window(), 3, 150ms).has_value());
    EXPECT_EQ(clock.monotonic(), 150ms);
    for (Duration pause : sleeper.pauses())
        EXPECT_LE(pause, 20ms);
}
