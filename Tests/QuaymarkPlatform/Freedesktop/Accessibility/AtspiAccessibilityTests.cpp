// The AT-SPI backend against a real GTK 3 program on a private X server and accessibility bus.

#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestServer.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>
#include <thread>

using namespace quaymark::platform;
using quaymark::testing::PrivateAtspiSession;
using quaymark::testing::PrivateXServer;
using quaymark::testing::processEventsUntil;

namespace {

class AtspiAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.display().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        session = std::make_unique<PrivateAtspiSession>(server.display());
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        pid = session->startNotebook();
        ASSERT_NE(pid, 0) << "the GTK notebook did not start (python3-gi, gir1.2-gtk-3.0)";
        AtspiAccessibility::Options options;
        options.callTimeout = std::chrono::milliseconds(1500);
        // The test's thread waits for its answers, as the program's workers do.
        options.mainThreadTimeout = options.callTimeout;
        backend = std::make_unique<AtspiAccessibility>(session->sessionBus(), options);
        backend->start();
        ASSERT_TRUE(processEventsUntil([&] { return backend->knowsApplication(pid); }, 60000)) << "the notebook never joined";
        application = backend->applicationElement(pid);
        ASSERT_TRUE(AtspiAccessibility::isOwn(application));
    }

    QString text(const AccessibilityElement& element, const QString& attribute) const
    {
        const auto value = backend->copyAttribute(element, attribute);
        return value ? value->toString().value_or(QString()) : QString();
    }
    QList<AccessibilityElement> elements(const AccessibilityElement& element, const QString& attribute) const
    {
        const auto value = backend->copyAttribute(element, attribute);
        return value ? value->toElements().value_or(QList<AccessibilityElement>{}) : QList<AccessibilityElement>{};
    }
    // The first element below (breadth first, bounded) with this role and, if given, this title.
    std::optional<AccessibilityElement> find(const AccessibilityElement& start, const QString& role, const QString& title = {}) const
    {
        std::deque<AccessibilityElement> queue{start};
        for (int seen = 0; !queue.empty() && seen < 200; ++seen) {
            const AccessibilityElement current = queue.front();
            queue.pop_front();
            if (text(current, ax::kRole) == role && (title.isEmpty() || text(current, ax::kTitle) == title))
                return current;
            for (const AccessibilityElement& child : elements(current, ax::kChildren))
                queue.push_back(child);
        }
        return std::nullopt;
    }
    QStringList titles(const QList<AccessibilityElement>& list) const
    {
        QStringList names;
        for (const AccessibilityElement& element : list)
            names << text(element, ax::kTitle);
        return names;
    }
    QList<AccessibilityElement> tabs() const
    {
        const auto group = find(application, QStringLiteral("AXTabGroup"));
        return group ? elements(*group, QStringLiteral("AXTabs")) : QList<AccessibilityElement>{};
    }

    PrivateXServer server;
    std::unique_ptr<PrivateAtspiSession> session;
    std::unique_ptr<AtspiAccessibility> backend;
    qint32 pid = 0;
    AccessibilityElement application;
};

TEST_F(AtspiAccessibilityTest, ReadsTheApplicationsWindowTabsAndMenus)
{
    EXPECT_EQ(text(application, ax::kRole), QStringLiteral("AXApplication"));
    const auto windows = elements(application, ax::kWindows);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(text(windows.front(), ax::kTitle), QStringLiteral("Notebook Test"));
    EXPECT_EQ(text(windows.front(), ax::kSubrole), QStringLiteral("AXStandardWindow"));
    const auto size = backend->copyAttribute(windows.front(), ax::kSize);
    ASSERT_TRUE(size && size->toSize());
    EXPECT_GT(size->toSize()->width(), 0);

    const auto list = tabs();
    EXPECT_EQ(titles(list), (QStringList{"Alpha", "Beta", "Gamma"}));
    for (const AccessibilityElement& tab : list) {
        EXPECT_EQ(text(tab, ax::kRole), QStringLiteral("AXRadioButton"));
        EXPECT_EQ(text(tab, ax::kSubrole), QStringLiteral("AXTabButton"));
        EXPECT_TRUE(backend->actionNames(tab).value_or(QStringList{}).contains(ax::kPress));
    }
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(backend->copyAttribute(list.front(), ax::kValue).value_or(AccessibilityValue()).toBool(), std::optional<bool>(true));
    // The parent of a tab is its tab list; the same handle each time it is read.
    const auto parent = backend->copyAttribute(list.front(), ax::kParent);
    ASSERT_TRUE(parent && parent->toElement());
    EXPECT_EQ(text(*parent->toElement(), ax::kRole), QStringLiteral("AXTabGroup"));
    EXPECT_EQ(tabs(), list);

    const auto bar = backend->copyAttribute(application, QStringLiteral("AXMenuBar"));
    ASSERT_TRUE(bar && bar->toElement());
    const auto menus = elements(*bar->toElement(), ax::kChildren);
    EXPECT_EQ(titles(menus), (QStringList{"File"}));
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(text(menus.front(), ax::kRole), QStringLiteral("AXMenuBarItem"));
    // A menu's items hang below one AXMenu, as a menu bar's items have them.
    const auto lists = elements(menus.front(), ax::kChildren);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(text(lists.front(), ax::kRole), ax::kMenu);
    EXPECT_EQ(backend->copyAttribute(lists.front(), ax::kParent).value_or(AccessibilityValue()).toElement(),
              std::optional(menus.front()));
    const auto items = elements(lists.front(), ax::kChildren);
    EXPECT_EQ(titles(items), (QStringList{"Mark", "Add Tab"}));
    for (const AccessibilityElement& item : items)
        EXPECT_EQ(text(item, ax::kRole), QStringLiteral("AXMenuItem"));
}

TEST_F(AtspiAccessibilityTest, TabsAreSelectedThroughTheTabList)
{
    const auto list = tabs();
    ASSERT_EQ(list.size(), 3);
    struct Case {
        int tab;
        bool byAction;
        const char* line;
    };
    for (const Case& c : {Case{2, true, "page 2"}, Case{1, false, "page 1"}}) {
        SCOPED_TRACE(c.line);
        const auto done = c.byAction ? backend->performAction(list[c.tab], ax::kPress)
                                     : backend->setAttribute(list[c.tab], ax::kSelected, AccessibilityValue(true));
        ASSERT_TRUE(done.has_value()) << qPrintable(toString(done.error()));
        EXPECT_TRUE(session->waitForLine(c.line));
        EXPECT_TRUE(processEventsUntil([&] {
            return backend->copyAttribute(list[c.tab], ax::kSelected).value_or(AccessibilityValue()).toBool() == true;
        }));
    }
}

TEST_F(AtspiAccessibilityTest, PressingAMenuItemRunsIt)
{
    const auto mark = find(application, QStringLiteral("AXMenuItem"), QStringLiteral("Mark"));
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(backend->actionNames(*mark).value_or(QStringList{}), QStringList{ax::kPress});
    ASSERT_TRUE(backend->performAction(*mark, ax::kPress).has_value());
    EXPECT_TRUE(session->waitForLine("marked"));
    EXPECT_EQ(backend->performAction(*mark, QStringLiteral("AXNoSuchAction")).error(), AccessibilityError::ActionUnsupported);
}

// Commands that reach the notebook in one write (sent while it was busy with an earlier one) are
// each run: the second's answer and its effect come with no further command sent.
TEST_F(AtspiAccessibilityTest, TheNotebookRunsEveryCommandOfOneWrite)
{
    session->send("rename 1 First name\nrename 1 Second name");
    EXPECT_TRUE(session->waitForLine("renamed First name"));
    EXPECT_TRUE(session->waitForLine("renamed Second name"));
    EXPECT_TRUE(processEventsUntil([&] { return titles(tabs()).value(1) == QStringLiteral("Second name"); }))
        << qPrintable(titles(tabs()).join(u','));
}

TEST_F(AtspiAccessibilityTest, AnAddedTabIsNotified)
{
    auto observer = backend->createObserver(pid);
    ASSERT_TRUE(observer.has_value());
    ASSERT_TRUE((*observer)->addNotification(application, ax::kCreated).has_value());
    EXPECT_EQ((*observer)->addNotification(application, ax::kCreated).error(), AccessibilityError::NotificationAlreadyRegistered);
    EXPECT_EQ((*observer)->addNotification(application, QStringLiteral("AXNoSuchNotification")).error(),
              AccessibilityError::NotificationUnsupported);
    QStringList created;
    QObject::connect(observer->get(), &AccessibilityObserver::notified, [&](const AccessibilityElement& element, const QString& name) {
        if (name == ax::kCreated)
            created << text(element, ax::kTitle);
    });
    // Tabs are added until one is seen: the application learns of the listener on its own time.
    int added = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        if (created.contains(QStringLiteral("Added")))
            return true;
        if (added < 20) {
            session->send("add");
            ++added;
        }
        QThread::msleep(50);
        return false;
    }));
    EXPECT_GE(titles(tabs()).count(QStringLiteral("Added")), 1);
    ASSERT_TRUE((*observer)->removeNotification(application, ax::kCreated).has_value());
    EXPECT_EQ((*observer)->removeNotification(application, ax::kCreated).error(), AccessibilityError::NotificationNotRegistered);
}

TEST_F(AtspiAccessibilityTest, AStoppedApplicationCostsTheMainThreadNothing)
{
    const auto list = tabs();
    ASSERT_EQ(list.size(), 3);
    session->stopNotebook();

    // A walk off the main thread ends at its time-out while the main loop goes on turning.
    std::atomic<bool> walking{true};
    std::optional<AccessibilityError> walkError;
    std::thread walker([&] {
        for (const AccessibilityElement& tab : list) {
            const auto title = backend->copyAttribute(tab, ax::kTitle);
            if (!title && !walkError)
                walkError = title.error();
        }
        walking = false;
    });
    int ticksWhileWalking = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (walking)
            ++ticksWhileWalking;
    });
    ticker.start(5);
    EXPECT_TRUE(processEventsUntil([&] { return !walking.load(); }, 120000));
    walker.join();
    ticker.stop();
    EXPECT_EQ(walkError, std::optional(AccessibilityError::CannotComplete));
    EXPECT_GE(ticksWhileWalking, 1);
    EXPECT_EQ(backend->timedOutCalls(), 1u);

    // On the main thread the silent application is refused at once: no call waits again.
    for (int round = 0; round < 5; ++round) {
        for (const AccessibilityElement& tab : list)
            EXPECT_EQ(backend->copyAttribute(tab, ax::kTitle).error(), AccessibilityError::CannotComplete);
    }
    EXPECT_EQ(backend->timedOutCalls(), 1u);
    EXPECT_GE(backend->refusedCalls(), 15u);

    // Once it answers again, so does the backend.
    session->continueNotebook();
    EXPECT_TRUE(processEventsUntil([&] { return text(list.front(), ax::kTitle) == QStringLiteral("Alpha"); }, 120000));
}

// A call that may wait on the main thread waits no longer than the main thread's bound, however
// long its application's time-out is; the application is then held as silent until it answers.
TEST_F(AtspiAccessibilityTest, AMainThreadCallGivesUpAtTheMainThreadsBound)
{
    AtspiAccessibility::Options options;
    // The longest time-out an application may be given, 40 times the main thread's bound.
    options.callTimeout = std::chrono::seconds(10);
    options.mainThreadTimeout = std::chrono::milliseconds(250);
    AtspiAccessibility bounded(session->sessionBus(), options);
    bounded.start();
    ASSERT_TRUE(processEventsUntil([&] { return bounded.knowsApplication(pid); }, 60000)) << "the notebook never joined";
    const AccessibilityElement app = bounded.applicationElement(pid);
    ASSERT_TRUE(bounded.setMessagingTimeout(app, std::chrono::seconds(10)).has_value());
    const auto windows = bounded.copyAttribute(app, ax::kWindows);
    ASSERT_TRUE(windows && windows->toElements() && !windows->toElements()->isEmpty());
    const AccessibilityElement window = windows->toElements()->front();
    EXPECT_EQ(bounded.applicationSilences(pid), std::optional<quint64>(0));

    session->stopNotebook();
    QElapsedTimer waited;
    waited.start();
    const auto title = bounded.copyAttribute(window, ax::kTitle);
    const qint64 milliseconds = waited.elapsed();
    ASSERT_FALSE(title.has_value()) << "a stopped program answered";
    EXPECT_EQ(title.error(), AccessibilityError::CannotComplete);
    EXPECT_EQ(bounded.timedOutCalls(), 1u) << "the call did not run out of time";
    EXPECT_GE(bounded.mainThreadWaits(), 1u);
    EXPECT_EQ(bounded.applicationSilences(pid), std::nullopt);
    // Without the bound it waits out the application's 10 s; half of that is 20 times the bound.
    EXPECT_LT(milliseconds, 5000) << "the main thread waited its application's whole time-out";
    // Held as silent: the next call is refused at once, and no other runs out of time.
    EXPECT_EQ(bounded.copyAttribute(window, ax::kTitle).error(), AccessibilityError::CannotComplete);
    EXPECT_EQ(bounded.timedOutCalls(), 1u);

    session->continueNotebook();
    EXPECT_TRUE(processEventsUntil([&] { return bounded.applicationSilences(pid) == std::optional<quint64>(1); }, 120000))
        << "the program answered again but is still held as silent";
}

// The titles of the notebook's tabs as the main thread of the program reads them: at once, from
// what the backend knows.
QStringList mainThreadTabTitles(const AtspiAccessibility& backend, const AccessibilityElement& start)
{
    const auto text = [&](const AccessibilityElement& element, const QString& attribute) {
        const auto value = backend.copyAttribute(element, attribute);
        return value ? value->toString().value_or(QString()) : QString();
    };
    std::deque<AccessibilityElement> queue{start};
    for (int seen = 0; !queue.empty() && seen < 200; ++seen) {
        const AccessibilityElement current = queue.front();
        queue.pop_front();
        if (text(current, ax::kRole) == QStringLiteral("AXTabGroup")) {
            const auto tabs = backend.copyAttribute(current, QStringLiteral("AXTabs"));
            QStringList titles;
            for (const AccessibilityElement& tab : tabs ? tabs->toElements().value_or(QList<AccessibilityElement>{})
                                                        : QList<AccessibilityElement>{})
                titles << text(tab, ax::kTitle);
            return titles;
        }
        const auto children = backend.copyAttribute(current, ax::kChildren);
        for (const AccessibilityElement& child : children ? children->toElements().value_or(QList<AccessibilityElement>{})
                                                          : QList<AccessibilityElement>{})
            queue.push_back(child);
    }
    return {};
}

TEST_F(AtspiAccessibilityTest, OnTheMainThreadAStoppedApplicationIsAnsweredFromWhatIsKnown)
{
    // The program's own settings: its main thread never waits.
    AtspiAccessibility::Options options;
    options.callTimeout = std::chrono::milliseconds(1500);
    AtspiAccessibility quiet(session->sessionBus(), options);
    quiet.start();
    ASSERT_TRUE(processEventsUntil([&] { return quiet.knowsApplication(pid); }, 60000));
    const AccessibilityElement start = quiet.applicationElement(pid);
    const QStringList expected{"Alpha", "Beta", "Gamma"};
    // The answers come in over turns of the loop, each announced.
    int announced = 0;
    QObject::connect(&quiet, &AtspiAccessibility::answersArrived, [&] { ++announced; });
    EXPECT_TRUE(mainThreadTabTitles(quiet, start).isEmpty()) << "nothing was known before the first answer";
    ASSERT_TRUE(processEventsUntil([&] { return mainThreadTabTitles(quiet, start) == expected; }, 60000));
    EXPECT_GE(announced, 1);

    session->stopNotebook();
    quint64 ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(16);
    // Read on every turn as the panel's ticks read: the last answers at once, while the reads
    // sent to the stopped program wait for their time-out beside the turning loop.
    std::optional<quint64> pendingAt;
    bool lastKnown = true;
    ASSERT_TRUE(processEventsUntil([&] {
        lastKnown = lastKnown && mainThreadTabTitles(quiet, start) == expected;
        if (!pendingAt && quiet.pendingReads() > 0)
            pendingAt = ticks;
        return pendingAt && quiet.timedOutCalls() > 0 && quiet.pendingReads() == 0;
    }, 120000)) << "the reads of the stopped program did not end";
    EXPECT_TRUE(lastKnown) << "a read on the main thread did not give the last answers";
    EXPECT_GE(ticks - *pendingAt, 3u) << "the main thread stood still while reads were pending";
    EXPECT_EQ(quiet.mainThreadWaits(), 0u);

    // It is not asked again on every turn: refused until its probe hears it.
    const quint64 timedOut = quiet.timedOutCalls();
    const quint64 refused = quiet.refusedCalls();
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(mainThreadTabTitles(quiet, start), expected);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(quiet.pendingReads(), 0);
    EXPECT_EQ(quiet.timedOutCalls(), timedOut);
    EXPECT_GE(quiet.refusedCalls(), refused + 20);

    // Once it goes on, it is read again: a tab added since shows.
    session->continueNotebook();
    session->send("add");
    EXPECT_TRUE(processEventsUntil([&] { return mainThreadTabTitles(quiet, start).contains(QStringLiteral("Added")); }, 120000));
    EXPECT_EQ(quiet.mainThreadWaits(), 0u);
}

TEST_F(AtspiAccessibilityTest, OnTheMainThreadPressesGoOutFromTheWorker)
{
    AtspiAccessibility::Options options;
    options.callTimeout = std::chrono::milliseconds(1500);
    AtspiAccessibility quiet(session->sessionBus(), options);
    quiet.start();
    ASSERT_TRUE(processEventsUntil([&] { return quiet.knowsApplication(pid); }, 60000));
    const AccessibilityElement start = quiet.applicationElement(pid);
    ASSERT_TRUE(processEventsUntil([&] { return mainThreadTabTitles(quiet, start).size() == 3; }, 60000));
    // The tabs' handles as the main thread knows them.
    QList<AccessibilityElement> tabs;
    ASSERT_TRUE(processEventsUntil([&] {
        std::deque<AccessibilityElement> queue{start};
        for (int seen = 0; !queue.empty() && seen < 200 && tabs.isEmpty(); ++seen) {
            const AccessibilityElement current = queue.front();
            queue.pop_front();
            if (quiet.copyAttribute(current, ax::kRole).value_or(AccessibilityValue()).toString() == QStringLiteral("AXTabGroup"))
                tabs = quiet.copyAttribute(current, QStringLiteral("AXTabs")).value_or(AccessibilityValue()).toElements().value_or(
                    QList<AccessibilityElement>{});
            for (const AccessibilityElement& child :
                 quiet.copyAttribute(current, ax::kChildren).value_or(AccessibilityValue()).toElements().value_or(QList<AccessibilityElement>{}))
                queue.push_back(child);
        }
        return tabs.size() == 3;
    }, 60000));
    struct Case {
        int tab;
        bool byAction;
        const char* line;
    };
    for (const Case& c : {Case{2, true, "page 2"}, Case{1, false, "page 1"}}) {
        SCOPED_TRACE(c.line);
        const auto done = c.byAction ? quiet.performAction(tabs[c.tab], ax::kPress)
                                     : quiet.setAttribute(tabs[c.tab], ax::kSelected, AccessibilityValue(true));
        ASSERT_TRUE(done.has_value()) << qPrintable(toString(done.error()));
        EXPECT_TRUE(session->waitForLine(c.line));
    }
    // What is known refuses at once what could never run.
    EXPECT_EQ(quiet.setAttribute(tabs[0], ax::kTitle, AccessibilityValue(true)).error(), AccessibilityError::AttributeUnsupported);
    // A stopped program gets no press once it let a read time out.
    session->stopNotebook();
    ASSERT_TRUE(processEventsUntil([&] {
        (void)mainThreadTabTitles(quiet, start);
        return quiet.timedOutCalls() > 0;
    }, 120000));
    EXPECT_EQ(quiet.performAction(tabs[0], ax::kPress).error(), AccessibilityError::CannotComplete);
    EXPECT_EQ(quiet.mainThreadWaits(), 0u);
    session->continueNotebook();
}

TEST_F(AtspiAccessibilityTest, AStripReadOffTheMainThreadGivesItsTabsAsTheyAreNow)
{
    const auto group = find(application, QStringLiteral("AXTabGroup"));
    ASSERT_TRUE(group.has_value());
    // Off the main thread, as the program's tab reader runs: the titles and which tab is selected,
    // the tabs' answers asked together.
    const auto readStrip = [&] {
        return std::async(std::launch::async, [&] {
                   QStringList rows;
                   const auto tabs = backend->copyAttribute(*group, QStringLiteral("AXTabs"));
                   for (const AccessibilityElement& tab : tabs ? tabs->toElements().value_or(QList<AccessibilityElement>{})
                                                               : QList<AccessibilityElement>{}) {
                       const bool selected = backend->copyAttribute(tab, ax::kSelected).value_or(AccessibilityValue()).toBool() == true;
                       rows << text(tab, ax::kTitle) + (selected ? QStringLiteral("*") : QString());
                   }
                   return rows;
               }).get();
    };
    EXPECT_EQ(readStrip(), (QStringList{"Alpha*", "Beta", "Gamma"}));
    // Read again after a change, the strip shows the change: no answer asked with an earlier
    // strip stands in for a later read.
    const auto tabs = elements(*group, QStringLiteral("AXTabs"));
    ASSERT_EQ(tabs.size(), 3);
    ASSERT_TRUE(backend->performAction(tabs[2], ax::kPress).has_value());
    ASSERT_TRUE(session->waitForLine("page 2"));
    EXPECT_EQ(readStrip(), (QStringList{"Alpha", "Beta", "Gamma*"}));
    session->send("add");
    EXPECT_TRUE(processEventsUntil([&] { return readStrip() == QStringList{"Alpha", "Beta", "Gamma*", "Added"}; }, 60000));
}

TEST_F(AtspiAccessibilityTest, FollowsTheSessionsAccessibilitySwitch)
{
    // Off: the bus is left, and nothing of it answers.
    ASSERT_TRUE(session->setEnabled(false));
    ASSERT_TRUE(processEventsUntil([&] { return !backend->isConnected(); }));
    EXPECT_FALSE(backend->knowsApplication(pid));
    EXPECT_TRUE(backend->applicationElement(pid).isNull());
    EXPECT_EQ(backend->copyAttribute(application, ax::kRole).error(), AccessibilityError::InvalidElement);
    // On again: the application is found anew.
    ASSERT_TRUE(session->setEnabled(true));
    ASSERT_TRUE(processEventsUntil([&] { return backend->knowsApplication(pid); }, 60000));
    EXPECT_EQ(text(backend->applicationElement(pid), ax::kRole), QStringLiteral("AXApplication"));
}

} // namespace
