#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr quint64 keysCommandKey = 0x100000;

std::shared_ptr<SimulatedDesktop> keysDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
    if (!desktop)
        quaymark::test_checks::endCase(desktop.error().message().toStdString());
    return *desktop;
}

QStringList titles(const SimulatedDesktop& desktop, quint32 window)
{
    QStringList list;
    if (const auto* w = desktop.browserWindowFor(window)) {
        for (const auto& tab : w->tabs)
            list << tab.title;
    }
    return list;
}

void stroke(SimulatedDesktop& desktop, quint16 key, quint64 flags, qint32 pid, const QString& text = {})
{
    ASSERT_TRUE(desktop.keyEvents().post({key, true, flags, text}, pid));
    ASSERT_TRUE(desktop.keyEvents().post({key, false, flags, text}, pid));
}

} // namespace

TEST(SimulatedBrowserKeys, ABackgroundBrowserActsOnItsFrontWindow)
{
    auto desktop = keysDesktop();
    desktop->activate(600); // the editor is in front; keys still go to the browser they are posted to
    desktop->raiseWindow(201);
    ASSERT_EQ(titles(*desktop, 201), QStringList({"Issues", "Docs", "Loading page"}));

    stroke(*desktop, VirtualKey::W, keysCommandKey, 500); // the selected "Docs"
    EXPECT_EQ(titles(*desktop, 201), QStringList({"Issues", "Loading page"}));
    EXPECT_NE(desktop->window(301), nullptr);

    stroke(*desktop, VirtualKey::T, keysCommandKey, 500);
    EXPECT_EQ(titles(*desktop, 201), QStringList({"Issues", "Loading page", "New Tab"}));
    // The new tab's address field has the focus: typing and Return load the page there.
    stroke(*desktop, VirtualKey::A, 0, 500, "example.org/päge");
    EXPECT_EQ(desktop->browserBehavior().addressField(500)->text, QString::fromUtf8("example.org/päge"));
    stroke(*desktop, VirtualKey::Return, 0, 500);
    const auto* window = desktop->browserWindowFor(201);
    EXPECT_EQ(window->tabs.last().url, QString("http://example.org/p%C3%A4ge"));
    EXPECT_EQ(window->tabs.last().title, QString("example.org"));
    EXPECT_FALSE(desktop->browserBehavior().addressField(500));

    // Typing without the address field focused changes nothing; keysCommandKey-L focuses it again.
    stroke(*desktop, VirtualKey::A, 0, 500, "https://elsewhere.example/");
    stroke(*desktop, VirtualKey::Return, 0, 500);
    EXPECT_EQ(window->tabs.last().url, QString("http://example.org/p%C3%A4ge"));
    stroke(*desktop, VirtualKey::L, keysCommandKey, 500);
    EXPECT_EQ(desktop->browserBehavior().addressField(500), (SimulatedBrowserBehavior::AddressField{201, {}}));

    // Command-shift-N: a private window with its own tab, its address field focused.
    stroke(*desktop, VirtualKey::N, keysCommandKey | 0x20000, 500);
    const auto* front = desktop->focusedWindow(500);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(desktop->browserWindowFor(front->number)->mode, QString("incognito"));
    EXPECT_EQ(desktop->browserBehavior().addressField(500)->window, front->number);
}

TEST(SimulatedBrowserKeys, TheLastTabTakesItsWindowAndOtherAppsKeepTheDefault)
{
    auto desktop = keysDesktop();
    desktop->raiseWindow(202);
    stroke(*desktop, VirtualKey::W, keysCommandKey, 500);
    EXPECT_EQ(desktop->window(202), nullptr);
    EXPECT_EQ(titles(*desktop, 201).size(), 3);

    // An application that is no browser closes its front window.
    stroke(*desktop, VirtualKey::W, keysCommandKey, 600);
    EXPECT_EQ(desktop->window(301), nullptr);

    // Nothing can be posted: nothing happens.
    desktop->keyEvents().setFailsToPost(true);
    EXPECT_FALSE(desktop->keyEvents().post({VirtualKey::W, true, keysCommandKey, {}}, 500));
    EXPECT_EQ(titles(*desktop, 201).size(), 3);
}

TEST(SimulatedBrowserKeys, TabMenuCommandsActOnTheSelectedTab)
{
    auto desktop = keysDesktop();
    desktop->raiseWindow(201);
    SimulatedMenuItem tabMenu;
    tabMenu.title = "Tab";
    for (const char* title : {"New Tab to Right", "复制标签页"}) {
        SimulatedMenuItem item;
        item.title = QString::fromUtf8(title);
        tabMenu.items << item;
    }
    ASSERT_TRUE(desktop->setMenuBar(500, {tabMenu}));
    Q_EMIT desktop->menuItemPressed(500, {"Tab", QString::fromUtf8("复制标签页")});
    EXPECT_EQ(titles(*desktop, 201), QStringList({"Issues", "Docs", "Docs", "Loading page"}));
    Q_EMIT desktop->menuItemPressed(500, {"Tab", "New Tab to Right"});
    EXPECT_EQ(titles(*desktop, 201), QStringList({"Issues", "Docs", "Docs", "New Tab", "Loading page"}));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 4);
}

// Back and forward walk the selected tab's history, by key or by the History menu; command-shift-T
// (or "Reopen Closed Tab") brings the last closed tab back in its place with its history.
TEST(SimulatedBrowserKeys, HistoryKeysAndReopenActOnTheSelectedTab)
{
    auto desktop = keysDesktop();
    desktop->raiseWindow(201);
    const QString docs = desktop->browserWindowFor(201)->tabs.at(1).id;
    ASSERT_TRUE(desktop->navigateTab(500, docs, "Guide", "https://example.org/guide"));

    constexpr quint64 commandShift = keysCommandKey | 0x20000;
    struct Step {
        const char* what;
        std::optional<quint16> key; // none: the menu item named by `menu`
        quint64 flags;
        QString menu;
        QStringList titles;
        int activeTab; // 1-based
    };
    const QList<Step> steps{
        {"back", VirtualKey::LeftBracket, keysCommandKey, {}, {"Issues", "Docs", "Loading page"}, 2},
        {"back with no earlier page", VirtualKey::LeftBracket, keysCommandKey, {}, {"Issues", "Docs", "Loading page"}, 2},
        {"forward", VirtualKey::RightBracket, keysCommandKey, {}, {"Issues", "Guide", "Loading page"}, 2},
        {"forward with no later page", VirtualKey::RightBracket, keysCommandKey, {}, {"Issues", "Guide", "Loading page"}, 2},
        {"close", VirtualKey::W, keysCommandKey, {}, {"Issues", "Loading page"}, 2},
        {"reopen", VirtualKey::T, commandShift, {}, {"Issues", "Guide", "Loading page"}, 2},
        {"back in the reopened tab, by menu", std::nullopt, 0, "Back", {"Issues", "Docs", "Loading page"}, 2},
        {"forward by menu", std::nullopt, 0, "Forward", {"Issues", "Guide", "Loading page"}, 2},
        {"close by menu", std::nullopt, 0, "Close Tab", {"Issues", "Loading page"}, 2},
        {"reopen by menu", std::nullopt, 0, "Reopen Closed Tab", {"Issues", "Guide", "Loading page"}, 2},
        {"reopen with nothing closed", std::nullopt, 0, "Reopen Closed Tab", {"Issues", "Guide", "Loading page"}, 2},
        {"an item that is no tab command", std::nullopt, 0, "Show Full History", {"Issues", "Guide", "Loading page"}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.key)
            stroke(*desktop, *step.key, step.flags, 500);
        else
            desktop->browserBehavior().performMenuItem(500, {"History", step.menu});
        EXPECT_EQ(titles(*desktop, 201), step.titles);
        EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, step.activeTab);
    }
}

TEST(SimulatedBrowserKeys, AReopenedTabWhoseWindowClosedComesBackInANewWindow)
{
    auto desktop = keysDesktop();
    desktop->raiseWindow(202);
    const QStringList closedWindowTitles = titles(*desktop, 202);
    ASSERT_EQ(closedWindowTitles.size(), 1);
    stroke(*desktop, VirtualKey::W, keysCommandKey, 500);
    ASSERT_EQ(desktop->window(202), nullptr);

    stroke(*desktop, VirtualKey::T, keysCommandKey | 0x20000, 500);
    const auto* front = desktop->focusedWindow(500);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(titles(*desktop, front->number), closedWindowTitles);
    EXPECT_TRUE(desktop->runningApplication(500)->closedTabs.isEmpty());
}

TEST(SimulatedBrowserKeys, CommandRReloadsOnlyTheSelectedTabOfTheFrontWindow)
{
    auto desktop = keysDesktop();
    desktop->raiseWindow(201);
    const auto loadingOf = [&](quint32 window) {
        QList<bool> loading;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            loading << tab.isLoading;
        return loading;
    };
    const QList<bool> before = loadingOf(201);
    const auto* window = desktop->browserWindowFor(201);
    const int selected = window->activeTabIndex - 1;
    ASSERT_FALSE(before.at(selected));

    stroke(*desktop, VirtualKey::R, keysCommandKey, 500);
    QList<bool> expected = before;
    expected[selected] = true;
    EXPECT_EQ(loadingOf(201), expected) << "the selected tab loads again, the others stay as they were";
    EXPECT_EQ(titles(*desktop, 201), QStringList({"Issues", "Docs", "Loading page"}));

    // Without command, R is typing, not a reload.
    desktop->setTabLoading(500, window->tabs.at(selected).id, false);
    stroke(*desktop, VirtualKey::R, 0, 500);
    EXPECT_EQ(loadingOf(201), before);
}
