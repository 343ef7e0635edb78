#pragma once

#include "Foundation/Sleeper.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Workspace/SimulatedMouseEvents.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark::platform;

// A Chromium-family browser read through accessibility, with two windows side by side, on a
// desktop whose waits run on a manual clock.
class TabMoveFixture : public ::testing::Test {
protected:
    static constexpr qint32 pid = 700;

    void SetUp() override
    {
        using namespace desktopbuilder;
        auto state = trustedState();
        state.displays.first().display.frame = QRectF(0, 0, 2400, 1400);
        auto browser = app(pid, "com.example.chromium", "Chromium");
        browser.browserKind = SimulatedBrowserKind::Chromium;
        state.applications = {browser};
        desktop = make(state);
        platform = desktop->platform();
        leftWindow = openWindow({tab("a", "Alpha"), tab("b", "Beta"), tab("c", "Gamma"), tab("d", "Delta")},
                                QRectF(0, 40, 1000, 700));
        rightWindow = openWindow({tab("x", "Xylophone"), tab("y", "Yak")}, QRectF(1100, 40, 1000, 700));
        desktop->raiseWindow(leftWindow);
        desktop->mouseEvents().warpPointer(QPointF(1234, 567));
        desktop->mouseEvents().clear();

        quaymark::AccessibilityTabsService::Dependencies deps;
        deps.accessibility = platform.accessibility;
        deps.windowServer = platform.windowServer;
        deps.permissions = platform.permissions;
        deps.mouseEvents = platform.mouseEvents;
        deps.keyEvents = platform.keyEvents;
        deps.clock = &clock;
        deps.sleeper = sleeper.get();
        service = std::make_unique<quaymark::AccessibilityTabsService>(deps);
    }

    static SimulatedTab tab(const QString& id, const QString& title, std::optional<QString> url = std::nullopt)
    {
        return SimulatedTab{id, title, url.value_or(QStringLiteral("https://%1.example/").arg(id)), false};
    }
    quint32 openWindow(QList<SimulatedTab> tabs, const QRectF& bounds)
    {
        SimulatedBrowserWindow window;
        window.tabs = std::move(tabs);
        return *desktop->openBrowserWindow(pid, window, bounds);
    }

    QStringList ids(quint32 window) const
    {
        QStringList result;
        if (const auto* browserWindow = desktop->browserWindowFor(window))
            for (const auto& t : browserWindow->tabs)
                result << t.id;
        return result;
    }
    QList<quint32> browserWindows() const
    {
        QList<quint32> numbers;
        for (const auto& w : desktop->runningApplication(pid)->browserWindows)
            numbers << w.window;
        return numbers;
    }
    const SimulatedTab& simulatedTab(const QString& id) const
    {
        for (const auto& w : desktop->runningApplication(pid)->browserWindows)
            for (const auto& t : w.tabs)
                if (t.id == id)
                    return t;
        static SimulatedTab none;
        return none;
    }
    quaymark::WindowInfo windowInfo(quint32 number) const
    {
        const auto* w = desktop->window(number);
        return quaymark::WindowInfo{number, w->ownerPid, "Chromium", QString("com.example.chromium"), w->title, w->bounds};
    }
    // A tab as the panel saw it: by title and, when asked, address; the index is stale on purpose.
    quaymark::BrowserAccessibilityTabLocator locator(const QString& id, bool withURL = true) const
    {
        for (const auto& w : desktop->runningApplication(pid)->browserWindows) {
            for (int i = 0; i < w.tabs.size(); ++i) {
                if (w.tabs[i].id != id)
                    continue;
                quaymark::BrowserAccessibilityTabLocator l;
                l.ownerPID = pid;
                l.windowID = w.window;
                l.windowFrame = desktop->window(w.window)->bounds;
                l.index = 99;
                l.title = w.tabs[i].title;
                if (withURL)
                    l.url = w.tabs[i].url;
                return l;
            }
        }
        return {};
    }
    quaymark::BrowserAccessibilityTabMoveRequest request(const QString& source, quint32 destination,
                                                         std::optional<QString> target,
                                                         quaymark::BrowserTabDropPosition position, int destinationIndex) const
    {
        quaymark::BrowserAccessibilityTabMoveRequest r;
        r.source = locator(source);
        r.destinationWindow = windowInfo(destination);
        if (target)
            r.target = locator(*target);
        r.position = position;
        r.destinationIndex = destinationIndex;
        return r;
    }
    bool buttonEventsPosted() const
    {
        for (const auto& event : desktop->mouseEvents().posted()) {
            if (event.type != MouseEventType::Moved)
                return true;
        }
        return false;
    }
    int postedKeyDowns(quint16 key) const
    {
        int count = 0;
        for (const auto& posted : desktop->keyEvents().posted())
            count += posted.event.isKeyDown && posted.event.virtualKey == key;
        return count;
    }

    quaymark::ManualClock clock;
    std::unique_ptr<quaymark::ManualSleeper> sleeper = std::make_unique<quaymark::ManualSleeper>(clock);
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::unique_ptr<quaymark::AccessibilityTabsService> service;
    quint32 leftWindow = 0, rightWindow = 0;
};
