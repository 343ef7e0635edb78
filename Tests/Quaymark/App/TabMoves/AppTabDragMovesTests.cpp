#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// Chrome on the demo desktop with Full Disk Access granted: window 1 (tabs 11…17) and window 2
// (tabs 21, 22, 23) are listed, and a dropped tab moves through the central state.
class TabDragMovesOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        applyEffectiveFullDiskAccess();

        // Alerts are read and answered as they open.
        alertWatcher.setInterval(10);
        QObject::connect(&alertWatcher, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    alerts << box->text();
                    box->done(0);
                }
            }
        });
        alertWatcher.start();
        QObject::connect(state, &AppState::browserTabSnapshotRevisionChanged,
                         [this] { published << state->chromeTabsByChromeWindowID(); });
        ASSERT_TRUE(waitFor([this] { return listedIDs("1").size() == 7 && listedIDs("2").size() == 3; }))
            << "Chrome's tabs were never listed";
    }

    bool waitFor(const std::function<bool()>& condition, int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            scheduler.advance(100ms);
            QCoreApplication::processEvents();
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
        return true;
    }
    QStringList listedIDs(const QString& window, const QHash<QString, ChromeWindowTabsInfo>* map = nullptr) const
    {
        QStringList ids;
        for (const auto& tab : (map ? *map : state->chromeTabsByChromeWindowID()).value(window).tabs)
            ids << tab.chromeTabID;
        return ids;
    }
    QStringList browserIDs(quint32 window) const
    {
        QStringList ids;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            ids << tab.id;
        return ids;
    }
    // Tab `tabID` of window 1 dropped before the tab at `targetIndex` of window 2 (none: at its end).
    BrowserTabMoveRequest dropIntoWindow2(const QString& tabID, std::optional<int> targetIndex) const
    {
        const auto lists = state->chromeTabsByChromeWindowID();
        ChromeTabInfo source;
        for (const auto& tab : lists.value("1").tabs)
            if (tab.chromeTabID == tabID)
                source = tab;
        const auto destination = lists.value("2");
        return {BrowserTabMoveSource::chrome(source),
                BrowserTabMoveDestination::chrome(destination, targetIndex ? std::optional(destination.tabs[*targetIndex]) : std::nullopt),
                targetIndex ? BrowserTabDropPosition::before : BrowserTabDropPosition::end};
    }

    static constexpr quint32 window1 = 2101;
    static constexpr quint32 window2 = 2102;
    AppState* state = nullptr;
    QTimer alertWatcher;
    QStringList alerts;
    QList<QHash<QString, ChromeWindowTabsInfo>> published;
};

} // namespace

TEST_F(TabDragMovesOnTheDemoDesktop, AChromeTabDroppedOnAnotherWindowLandsAtTheSlot)
{
    const auto request = dropIntoWindow2("12", 1);
    ASSERT_EQ(request.destinationIndex(), 1);
    const int beeps = desktop->beepCount();
    published.clear();
    state->moveBrowserTab(request);

    ASSERT_TRUE(waitFor([&] { return browserIDs(window2) == QStringList({"21", "12", "22", "23"}); }))
        << browserIDs(window2).join(' ').toStdString();
    ASSERT_TRUE(waitFor([&] { return !state->isBrowserTabMoveInProgress(); }));
    EXPECT_EQ(browserIDs(window1), QStringList({"11", "13", "14", "15", "16", "17"}));
    // The new order showed before Chrome confirmed it, and the rows end up as Chrome has them.
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(listedIDs("2", &published.front()), QStringList({"21", "12", "22", "23"}));
    EXPECT_TRUE(waitFor([&] { return listedIDs("2") == QStringList({"21", "12", "22", "23"}) && listedIDs("1").size() == 6; }));
    EXPECT_FALSE(state->tabActionValues().pendingChromeTabMovePresentation);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" / ").toStdString();
    EXPECT_EQ(desktop->beepCount(), beeps);

    // At the end of the other window.
    state->moveBrowserTab(dropIntoWindow2("11", std::nullopt));
    EXPECT_TRUE(waitFor([&] { return browserIDs(window2) == QStringList({"21", "12", "22", "23", "11"}); }));
}

TEST_F(TabDragMovesOnTheDemoDesktop, AFailedChromeMoveRestoresTheOrderAndSaysSo)
{
    const auto before = state->chromeTabsByChromeWindowID();
    const auto request = dropIntoWindow2("12", 1);
    // Chrome's tab 22 closed since the rows were listed: Chrome cannot place the tab before it.
    ASSERT_TRUE(desktop->closeTab(512, "22"));
    published.clear();
    state->moveBrowserTab(request);

    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); })) << "no alert";
    EXPECT_EQ(alerts, QStringList{"Chrome Didn’t Move the Tab"});
    EXPECT_FALSE(state->isBrowserTabMoveInProgress());
    EXPECT_EQ(browserIDs(window1), QStringList({"11", "12", "13", "14", "15", "16", "17"}));
    // Shown moved at once, then put back as it was.
    ASSERT_GE(published.size(), 2);
    EXPECT_EQ(listedIDs("2", &published[0]), QStringList({"21", "12", "22", "23"}));
    EXPECT_EQ(published[1], before);
    EXPECT_FALSE(state->tabActionValues().pendingChromeTabMovePresentation);
    // The forced refresh then shows Chrome's real lists.
    EXPECT_TRUE(waitFor([&] { return listedIDs("2") == QStringList({"21", "23"}); }));
}

TEST_F(TabDragMovesOnTheDemoDesktop, ASecondDropWhileAMoveRunsOnlyBeeps)
{
    const auto first = dropIntoWindow2("12", 0);
    const auto second = dropIntoWindow2("13", std::nullopt);
    const int beeps = desktop->beepCount();
    {
        // Chrome answers no script until the lock is released: the first move stays under way.
        const auto hold = desktop->lock();
        state->moveBrowserTab(first);
        ASSERT_TRUE(waitFor([&] { return state->isBrowserTabMoveInProgress(); }, 5000));
        state->moveBrowserTab(second);
        ASSERT_TRUE(waitFor([&] { return desktop->beepCount() == beeps + 1; }, 5000));
    }
    ASSERT_TRUE(waitFor([&] { return !state->isBrowserTabMoveInProgress(); }));
    EXPECT_EQ(browserIDs(window2), QStringList({"12", "21", "22", "23"}));
    EXPECT_TRUE(browserIDs(window1).contains("13")) << "the second drop moved nothing";
    EXPECT_EQ(desktop->beepCount(), beeps + 1);
}

namespace {

// Edge on the demo desktop: its tabs are read through Accessibility and, with Automation allowed,
// its moves are tracked by Edge's own tab ids and confirmed by a verification script.
class EdgeTabDragMovesOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        desktop->setAutomationPermission(edgeBundle, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        applyEffectiveFullDiskAccess();
        ASSERT_TRUE(ticksUntil([&] {
            if (edgeWindow(newsWindow) && edgeWindow(calendarWindow) && tabs(newsWindow).size() == 3)
                return true;
            state->refreshAccessibilityTabs(state->runningApps(), true, false);
            return false;
        })) << "Edge's tabs were never listed";
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    bool ticksUntil(const std::function<bool()>& condition, int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!condition() && !deadline.hasExpired())
            tick();
        return condition();
    }
    std::optional<WindowInfo> edgeWindow(quint32 number) const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == edgeBundle)
                for (const WindowInfo& window : app.windows)
                    if (window.id == number)
                        return window;
        return std::nullopt;
    }
    QList<GenericTabInfo> tabs(quint32 number) const
    {
        const auto window = edgeWindow(number);
        const auto listed = window ? state->genericTabs(*window) : std::nullopt;
        return listed ? listed->allTabs() : QList<GenericTabInfo>{};
    }
    QStringList browserTitles(quint32 window) const
    {
        QStringList titles;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            titles << tab.title;
        return titles;
    }
    BrowserTabMoveRequest drop(quint32 from, int sourceIndex, quint32 to, std::optional<int> targetIndex,
                               BrowserTabDropPosition position) const
    {
        const auto destination = *state->genericTabs(*edgeWindow(to));
        std::optional<GenericTabInfo> target;
        if (targetIndex)
            target = destination.allTabs()[*targetIndex];
        return {BrowserTabMoveSource::generic(tabs(from)[sourceIndex]),
                BrowserTabMoveDestination::generic(*edgeWindow(to), destination, target, BrowserTabMoveCapability::chromium),
                position};
    }
    QString describe() const
    {
        QStringList parts{QStringLiteral("in progress %1").arg(state->isBrowserTabMoveInProgress()),
                          QStringLiteral("pending %1").arg(state->permissionFlow()->pendingRequest() ? state->permissionFlow()->pendingRequest()->featureName : QStringLiteral("none")),
                          browserTitles(newsWindow).join(", ")};
        for (const auto& request : desktop->scriptRunner().requests())
            if (request.targetBundleIdentifier == edgeBundle)
                parts << request.operation;
        return parts.join(" | ");
    }
    qsizetype verifications() const
    {
        qsizetype count = 0;
        for (const auto& request : desktop->scriptRunner().requests())
            count += request.operation == platform::ScriptOperation::chromiumVerifyTabLocation ? 1 : 0;
        return count;
    }

    static inline const QString edgeBundle = QStringLiteral("com.microsoft.edgemac");
    static constexpr quint32 calendarWindow = 3101; // Team Calendar, Quarterly planning — Docs
    static constexpr quint32 newsWindow = 3102;     // News — Technology, Recipes: Shakshuka, Maps — Harbour
    AppState* state = nullptr;
};

} // namespace

TEST_F(EdgeTabDragMovesOnTheDemoDesktop, EdgeTabsMoveWhereDroppedAndEachMoveIsVerified)
{
    ASSERT_EQ(tabs(newsWindow).front().index, 0) << "positions count from 0";
    // Inside one window: News after Maps.
    const auto inside = drop(newsWindow, 0, newsWindow, 2, BrowserTabDropPosition::after);
    ASSERT_EQ(inside.destinationIndex(), 2);
    state->moveBrowserTab(inside);
    ASSERT_TRUE(ticksUntil([&] { return verifications() >= 1 && !state->isBrowserTabMoveInProgress(); }))
        << describe().toStdString();
    EXPECT_EQ(browserTitles(newsWindow), QStringList({"Recipes: Shakshuka", "Maps — Harbour", "News — Technology"}));
    EXPECT_FALSE(state->permissionFlow()->pendingRequest()) << "a verified move starts no failure check";

    // Into the other window, before its second tab.
    ASSERT_TRUE(ticksUntil([&] {
        state->refreshAccessibilityTabs(state->runningApps(), true, false);
        return !tabs(newsWindow).isEmpty() && tabs(newsWindow).front().title == "Recipes: Shakshuka";
    }));
    const auto across = drop(newsWindow, 0, calendarWindow, 1, BrowserTabDropPosition::before);
    ASSERT_EQ(across.destinationIndex(), 1);
    const auto before = verifications();
    state->moveBrowserTab(across);
    ASSERT_TRUE(ticksUntil([&] { return verifications() > before && !state->isBrowserTabMoveInProgress(); }));
    EXPECT_EQ(browserTitles(calendarWindow), QStringList({"Team Calendar", "Recipes: Shakshuka", "Quarterly planning — Docs"}));
    EXPECT_EQ(browserTitles(newsWindow), QStringList({"Maps — Harbour", "News — Technology"}));
    // The rows follow the browser after the forced read.
    EXPECT_TRUE(ticksUntil([&] { return tabs(calendarWindow).size() == 3; }));
}
