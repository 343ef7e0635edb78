#pragma once

#include "Foundation/Sleeper.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

// A browser read through accessibility with two windows, an editor in front, a manual clock and a
// sleeper that moves it: the desktop the tab selection and tab command tests act on.
namespace browsertabs {

using namespace quaymark;
using namespace desktopbuilder;

inline constexpr qint32 browserPid = 300;
inline constexpr qint32 editorPid = 400;

inline SimulatedTab tab(const QString& id, const QString& title, const QString& url)
{
    SimulatedTab t;
    t.id = id;
    t.title = title;
    t.url = url;
    return t;
}

class BrowserTabsDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto browser = app(browserPid, "com.brave.Browser", "Brave Browser");
        browser.browserKind = SimulatedBrowserKind::Chromium; // Brave answers Chromium scripts too
        auto editor = app(editorPid, "com.example.Editor", "Editor");
        state.applications = {browser, editor};
        desktop = make(state);
        platform = desktop->platform();
        SimulatedBrowserWindow work;
        work.tabs = {tab("t1", "Inbox", "https://mail.example/"), tab("t2", "Docs", "https://docs.example/"),
                     tab("t3", "Board", "https://board.example/")};
        work.activeTabIndex = 1;
        workWindow = *desktop->openBrowserWindow(browserPid, work, QRectF(0, 30, 1200, 800));
        SimulatedBrowserWindow other;
        other.tabs = {tab("t4", "News", "https://news.example/")};
        otherWindow = *desktop->openBrowserWindow(browserPid, other, QRectF(100, 100, 900, 700));
        editorWindow = *desktop->openWindow(window(0, editorPid, "Notes", QRectF(50, 50, 600, 400)));
        desktop->activate(editorPid);

        sleeper = std::make_unique<ManualSleeper>(clock);
        deps.accessibility = platform.accessibility;
        deps.windowServer = platform.windowServer;
        deps.permissions = platform.permissions;
        deps.keyEvents = platform.keyEvents;
        deps.workspace = platform.workspace;
        deps.scriptRunner = platform.scriptRunner;
        deps.clock = &clock;
        deps.sleeper = sleeper.get();
        makeService();
    }

    void makeService() { service = std::make_unique<AccessibilityTabsService>(deps); }

    // The tab as the last scan saw it.
    GenericTabInfo remembered(quint32 window, int index, const QString& title, bool selected = false,
                              std::optional<QString> url = std::nullopt) const
    {
        GenericTabInfo t;
        t.id = GenericTabInfo::makeID(browserPid, window, index, title);
        t.ownerPID = browserPid;
        t.windowID = window;
        t.windowFrame = desktop->window(window)->bounds;
        t.index = index;
        t.title = title;
        t.url = url;
        t.bundleIdentifier = QString("com.brave.Browser");
        t.isSelected = selected;
        return t;
    }

    QStringList titles(quint32 window) const
    {
        QStringList list;
        if (const auto* w = desktop->browserWindowFor(window)) {
            for (const auto& t : w->tabs)
                list << t.title;
        }
        return list;
    }
    QString selectedTitle(quint32 window) const
    {
        const auto* w = desktop->browserWindowFor(window);
        return w ? w->tabs.at(w->activeTabIndex - 1).title : QString();
    }

    ManualClock clock;
    std::unique_ptr<ManualSleeper> sleeper;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    AccessibilityTabsService::Dependencies deps;
    std::unique_ptr<AccessibilityTabsService> service;
    quint32 workWindow = 0, otherWindow = 0, editorWindow = 0;
};

} // namespace browsertabs
