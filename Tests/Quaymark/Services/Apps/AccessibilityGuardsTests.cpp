#include "Foundation/Scheduler.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

// What keeps a hung application from hanging the panel: every accessibility call waits at most
// its service's messaging time-out, tree walks stop at their bounds, and a close whose button
// left the window up gets its command-W only after the fallback delay.

using namespace quaymark;
using namespace desktopbuilder;
using namespace std::chrono_literals;

namespace {

constexpr qint32 guardsBrowserPid = 300;
constexpr qint32 guardsEditorPid = 100;

SimulatedTab guardsTab(const QString& id, const QString& title)
{
    SimulatedTab t;
    t.id = id;
    t.title = title;
    t.url = QStringLiteral("https://%1.example/").arg(id);
    return t;
}

SimulatedMenuItem guardsMenu(const QString& title, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem m;
    m.title = title;
    m.items = std::move(items);
    return m;
}

class AccessibilityGuards : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto browser = app(guardsBrowserPid, "com.brave.Browser", "Brave Browser");
        browser.browserKind = SimulatedBrowserKind::Other;
        browser.menuBar = {guardsMenu("File", {guardsMenu("New Window")})};
        auto editor = app(guardsEditorPid, "com.example.editor", "Editor");
        state.applications = {browser, editor};
        auto document = window(1, guardsEditorPid, "Draft", QRectF(40, 40, 800, 600));
        document.hasCloseButton = false; // the walks below start with the tree of the test
        state.windows = {document};
        desktop = make(state);
        platform = desktop->platform();
        SimulatedBrowserWindow tabs;
        tabs.tabs = {guardsTab("a", "Mail"), guardsTab("b", "Docs"), guardsTab("c", "Board")};
        browserWindow = *desktop->openBrowserWindow(guardsBrowserPid, tabs, QRectF(0, 30, 1200, 800));

        tabsService = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
            platform.accessibility, platform.windowServer, platform.permissions, nullptr, nullptr});
        keyEvents = std::shared_ptr<platform::KeyEvents>(desktop, &desktop->keyEvents());
        windows = std::make_unique<AccessibilityService>(
            AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, keyEvents, nullptr, &scheduler});
        menus = std::make_unique<AppMenuService>(platform.accessibility);
    }

    AccessibilityTabScanTarget browserTarget() const
    {
        AccessibilityTabScanTarget target;
        target.ownerPID = guardsBrowserPid;
        const auto* w = desktop->window(browserWindow);
        target.windows.append(WindowInfo{browserWindow, guardsBrowserPid, "Brave Browser", QString("com.brave.Browser"), w->title,
                                         w->bounds});
        return target;
    }

    RunningAppInfo browserInfo() const
    {
        RunningAppInfo info;
        info.id = "bundle:com.brave.Browser";
        info.pid = guardsBrowserPid;
        info.name = "Brave Browser";
        info.isRunning = true;
        return info;
    }

    // The editor's one window holding the given elements.
    platform::AccessibilityElement editorWindowWith(QList<SimulatedElement> elements)
    {
        SimulatedWindow document = *desktop->window(1);
        desktop->closeWindow(1);
        document.elements = std::move(elements);
        document.number = 1;
        desktop->openWindow(document);
        return desktop->accessibility().windowElement(1);
    }

    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    quint32 browserWindow = 0;
    std::shared_ptr<platform::KeyEvents> keyEvents;
    std::unique_ptr<AccessibilityTabsService> tabsService;
    std::unique_ptr<AccessibilityService> windows;
    std::unique_ptr<AppMenuService> menus;
};

TEST_F(AccessibilityGuards, ASlowOrSilentApplicationIsCutOffAtEachServicesTimeOut)
{
    struct Case {
        const char* name;
        bool responds;
        std::optional<Duration> delay;
        bool tabsRead;    // the tab service waits 0.15 s
        bool windowsRead; // the window and menu services wait 0.2 s
    };
    const Case cases[] = {
        {"at once", true, std::nullopt, true, true},
        {"after 0.1 s", true, Duration(100), true, true},
        {"after 0.18 s", true, Duration(180), false, true},
        {"after 0.23 s", true, Duration(230), false, false},
        {"never", false, std::nullopt, false, false},
    };
    auto& ax = desktop->accessibility();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->setAccessibilityResponds(guardsBrowserPid, c.responds);
        desktop->setAccessibilityAnswerDelay(guardsBrowserPid, c.delay);

        ax.resetWaits();
        const auto snapshot = tabsService->snapshot({browserTarget()}, FullDiskAccessSnapshot::unavailable());
        EXPECT_EQ(snapshot.tabsByWindowID.value(browserWindow).tabs.size(), c.tabsRead ? 3 : 0);
        // No call waited longer than the tab service allows (its other-Space window search has a
        // budget of its own, a little longer).
        EXPECT_LE(ax.waits().longest, AccessibilityTabsService::remoteWindowBudget);

        ax.resetWaits();
        const auto listed = windows->windowsByPID({guardsBrowserPid});
        EXPECT_EQ(listed.value(guardsBrowserPid).size(), c.windowsRead ? 1 : 0);
        EXPECT_LE(ax.waits().longest, AccessibilityService::messagingTimeout);

        ax.resetWaits();
        const auto items = menus->menuItems(browserInfo(), false);
        EXPECT_EQ(!items.isEmpty(), c.windowsRead);
        EXPECT_LE(ax.waits().longest, AppMenuService::messagingTimeout);
        if (!c.responds) {
            EXPECT_GT(ax.waits().calls, 0) << "the silent application was asked";
        }
    }
}

// A chain of groups holding `leaf` at `depth` below the window (its children are at depth 1).
SimulatedElement nested(int depth, SimulatedElement leaf)
{
    SimulatedElement element = std::move(leaf);
    for (int level = depth; level > 1; --level) {
        SimulatedElement group;
        group.role = QStringLiteral("AXGroup");
        group.children = {std::move(element)};
        element = std::move(group);
    }
    return element;
}

// One group at depth 1 whose children are `count` texts, with `leaf` in place of the one at `index`.
SimulatedElement wide(int count, int index, SimulatedElement leaf)
{
    SimulatedElement group;
    group.role = QStringLiteral("AXGroup");
    for (int i = 0; i < count; ++i) {
        SimulatedElement text;
        text.role = QStringLiteral("AXStaticText");
        group.children.append(i == index ? leaf : text);
    }
    return group;
}

TEST_F(AccessibilityGuards, TreeWalksStopSixteenLevelsDownAndAfter1400Elements)
{
    SimulatedElement tabButton;
    tabButton.role = QStringLiteral("AXRadioButton");
    tabButton.subrole = QStringLiteral("AXTabButton");
    tabButton.title = QStringLiteral("Far tab");
    SimulatedElement page;
    page.role = QStringLiteral("AXWebArea");
    page.title = QStringLiteral("Far page");
    page.attributes = {{QStringLiteral("AXURL"), QUrl(QStringLiteral("https://far.example/"))}};

    // The window is the first element visited, the wide group the second: its child at index i
    // is element 3 + i.
    struct Case {
        const char* name;
        SimulatedElement tree;
        bool found;
    };
    for (const bool tabs : {true, false}) {
        const SimulatedElement& leaf = tabs ? tabButton : page;
        const Case cases[] = {
            {"16 levels down", nested(16, leaf), true},
            {"17 levels down", nested(17, leaf), false},
            {"element 1400", wide(1500, 1397, leaf), true},
            {"element 1401", wide(1500, 1398, leaf), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tabs ? "tab strip walk, " : "web area walk, ") + c.name);
            const auto windowElement = editorWindowWith({c.tree});
            if (tabs) {
                const auto found = tabsService->tabElements(windowElement, 1);
                EXPECT_EQ(found.has_value(), c.found);
            } else {
                const auto records = tabsService->webpageRecords(windowElement);
                EXPECT_EQ(records.size(), c.found ? 1 : 0);
            }
        }
    }
}

TEST_F(AccessibilityGuards, ACloseButtonThatLeavesTheWindowUpGetsCommandWAfterSixTenthsOfASecond)
{
    SimulatedWindow stuck = *desktop->window(1);
    stuck.number = 7;
    stuck.hasCloseButton = true;
    stuck.closeButtonCloses = false; // the press is taken, the window stays
    ASSERT_TRUE(desktop->openWindow(stuck));
    const WindowInfo info{7, guardsEditorPid, "Editor", std::nullopt, "Draft", stuck.bounds};

    windows->close(info);
    EXPECT_TRUE(desktop->window(7));
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty()) << "the button's answer is waited for first";
    scheduler.advance(AccessibilityService::closeFallbackDelay - Duration(1));
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
    scheduler.advance(Duration(1));
    ASSERT_EQ(desktop->keyEvents().posted().size(), 2);
    EXPECT_EQ(desktop->keyEvents().posted()[0].event,
              (platform::KeyEvent{platform::VirtualKey::W, true, static_cast<quint64>(platform::KeyModifier::Command)}));
    EXPECT_FALSE(desktop->window(7));
}

} // namespace
