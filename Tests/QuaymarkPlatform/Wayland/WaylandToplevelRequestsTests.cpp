// The toplevel list against a compositor of the test's own, which changes only what the test
// says: the requests a task bar makes reach it as asked, and a toplevel's closing is told on its own.
#include "Wayland/WaylandDesktop.hpp"
#include "Wayland/WaylandToplevelList.hpp"
#include "Wayland/WaylandWindowActions.hpp"
#include "Wayland/WaylandWindowServer.hpp"

#include "Support/FakeToplevelCompositor.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <future>

using namespace quaymark::platform;
using quaymark::testing::FakeToplevelCompositor;
using quaymark::testing::processEventsUntil;

namespace {

constexpr int kFakeDeadline = 30000;
constexpr quint32 kFakeActivatedState = 2;

class WaylandToplevelRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(compositor.socketPath().isEmpty()) << "the test's compositor did not come up";
        compositor.addToplevel(QStringLiteral("org.example.Term"), QStringLiteral("front"), {kFakeActivatedState});
        compositor.addToplevel(QStringLiteral("org.example.Term"), QStringLiteral("behind"));
        list = WaylandToplevelList::connect(compositor.socketPath());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->hasToplevelManager());
        ASSERT_TRUE(processEventsUntil([&] { return list->toplevels().size() == 2; }, kFakeDeadline));
    }
    quint32 numberOf(const QString& title) const
    {
        for (const WaylandToplevel& toplevel : list->toplevels())
            if (toplevel.record.title == title)
                return toplevel.number;
        return 0;
    }

    FakeToplevelCompositor compositor;
    std::shared_ptr<WaylandToplevelList> list;
};

TEST_F(WaylandToplevelRequestsTest, EachRequestReachesTheCompositorAsAsked)
{
    const quint32 behind = numberOf(QStringLiteral("behind"));
    ASSERT_NE(behind, 0u);
    struct Case {
        std::function<bool()> ask;
        QString expected;
    };
    const Case cases[] = {
        {[&] { return list->setMinimized(behind, true); }, QStringLiteral("set_minimized behind")},
        {[&] { return list->setMinimized(behind, false); }, QStringLiteral("unset_minimized behind")},
        {[&] { return list->setMaximized(behind, true); }, QStringLiteral("set_maximized behind")},
        {[&] { return list->setMaximized(behind, false); }, QStringLiteral("unset_maximized behind")},
        {[&] { return list->setFullScreen(behind, true); }, QStringLiteral("set_fullscreen behind")},
        {[&] { return list->setFullScreen(behind, false); }, QStringLiteral("unset_fullscreen behind")},
        {[&] { return list->activate(behind); }, QStringLiteral("activate behind")},
        {[&] { return list->close(behind); }, QStringLiteral("close behind")},
    };
    for (const Case& c : cases) {
        const qsizetype before = compositor.requests().size();
        ASSERT_TRUE(c.ask()) << c.expected.toStdString();
        ASSERT_TRUE(list->roundTrip());
        ASSERT_TRUE(processEventsUntil([&] { return compositor.requests().size() > before; }, kFakeDeadline)) << c.expected.toStdString();
        EXPECT_EQ(compositor.requests().mid(before).join(QStringLiteral(", ")).toStdString(), c.expected.toStdString());
    }
    EXPECT_FALSE(list->setMinimized(0x80000FFFu, true)) << "no such toplevel";
}

TEST_F(WaylandToplevelRequestsTest, AToplevelThatClosesIsToldThoughNothingElseChanges)
{
    int changes = 0;
    QObject::connect(list.get(), &WaylandToplevelList::changed, [&] { ++changes; });
    // The one behind closes; the one in front keeps its focus, so no other event comes.
    compositor.close(QStringLiteral("behind"));
    ASSERT_TRUE(processEventsUntil([&] { return changes > 0; }, kFakeDeadline)) << "the closing is told";
    EXPECT_EQ(numberOf(QStringLiteral("behind")), 0u);
    EXPECT_NE(numberOf(QStringLiteral("front")), 0u);
    // A state change of the other is told the same way.
    compositor.setStates(QStringLiteral("front"), {});
    ASSERT_TRUE(processEventsUntil([&] { return !list->toplevels().isEmpty() && !list->toplevels().first().record.states.activated; },
                                   kFakeDeadline));
}

// A minimise off the main thread (as a card's button asks it) is done once the compositor tells
// the state; where the compositor does not act it is told as not done.
TEST_F(WaylandToplevelRequestsTest, AMinimiseIsDoneOnlyOnceTheCompositorTellsTheState)
{
    auto desktop = std::make_shared<WaylandDesktop>(list, nullptr);
    WaylandWindowActions actions(desktop, nullptr);
    const quint32 behind = numberOf(QStringLiteral("behind"));
    ASSERT_NE(behind, 0u);
    const auto askOffTheMainThread = [&](bool minimized) {
        auto answer = std::async(std::launch::async, [&] { return actions.setMinimized(behind, minimized); });
        EXPECT_TRUE(processEventsUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kFakeDeadline));
        return answer.get();
    };
    EXPECT_TRUE(askOffTheMainThread(true)) << "the compositor minimised it";
    EXPECT_TRUE(desktop->snapshot().window(behind)->states.minimized);
    EXPECT_TRUE(askOffTheMainThread(false));
    compositor.setActsOnMinimize(false);
    EXPECT_FALSE(askOffTheMainThread(true)) << "the compositor ignored it";
    EXPECT_FALSE(desktop->snapshot().window(behind)->states.minimized);
    EXPECT_TRUE(compositor.requests().contains(QStringLiteral("set_minimized behind")));
}

// The window list, front to back, follows the compositor's order of activation: the active window,
// then the one active before it, and so on; one never activated comes after those, and a closed
// one leaves the order.
TEST_F(WaylandToplevelRequestsTest, WindowsAreListedInTheCompositorsOrderOfActivation)
{
    compositor.addToplevel(QStringLiteral("org.example.Term"), QStringLiteral("third"));
    compositor.addToplevel(QStringLiteral("org.example.Term"), QStringLiteral("never"));
    ASSERT_TRUE(processEventsUntil([&] { return list->toplevels().size() == 4; }, kFakeDeadline));
    auto desktop = std::make_shared<WaylandDesktop>(list, nullptr);
    WaylandWindowServer windows(desktop, nullptr, nullptr, 1);
    const auto titles = [&] {
        QStringList result;
        for (const WindowServerWindow& window : windows.windowList({}).value_or(QList<WindowServerWindow>{}))
            result << window.title.value_or(QString());
        return result.join(u',');
    };
    const auto activate = [&](const QString& title) {
        for (const QString& other : {QStringLiteral("front"), QStringLiteral("behind"), QStringLiteral("third")})
            if (other != title)
                compositor.setStates(other, {});
        compositor.setStates(title, {kFakeActivatedState});
        return processEventsUntil([&] { return titles().startsWith(title + u','); }, kFakeDeadline);
    };
    // Added front, behind, third, never; activated front (at the start), third, behind, front.
    ASSERT_TRUE(activate(QStringLiteral("third"))) << titles().toStdString();
    ASSERT_TRUE(activate(QStringLiteral("behind"))) << titles().toStdString();
    ASSERT_TRUE(activate(QStringLiteral("front"))) << titles().toStdString();
    EXPECT_EQ(titles().toStdString(), "front,behind,third,never");
    ASSERT_TRUE(activate(QStringLiteral("third"))) << titles().toStdString();
    EXPECT_EQ(titles().toStdString(), "third,front,behind,never");
    compositor.close(QStringLiteral("front"));
    EXPECT_TRUE(processEventsUntil([&] { return titles() == QStringLiteral("third,behind,never"); }, kFakeDeadline)) << titles().toStdString();
}

// A window that comes in front as it opens is activated before anything watches it: its
// activation is told once it is watched, while it is still in front, and only then.
TEST_F(WaylandToplevelRequestsTest, ANewWindowsActivationIsToldOnceItIsWatched)
{
    auto desktop = std::make_shared<WaylandDesktop>(list, nullptr);
    WaylandWindowServer windows(desktop, nullptr, nullptr, 1);
    QList<WindowServerEvent> told;
    QObject::connect(&windows, &WindowServer::windowServerEvent, [&](const WindowServerEvent& event) { told.append(event); });
    const auto focusedTold = [&](quint32 number) {
        return std::count(told.cbegin(), told.cend(), WindowServerEvent{WindowServerEventKind::windowFocused, number});
    };
    windows.requestWindowNotifications({numberOf(QStringLiteral("front")), numberOf(QStringLiteral("behind"))});
    struct Case {
        const char* name;
        bool otherActivatedBeforeWatched; // another window came in front before the new one was watched
        qsizetype toldOnWatch;
    };
    const Case cases[] = {{"still in front", false, 1}, {"behind another by then", true, 0}};
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("new %1").arg(++opened);
        for (const QString& other : {QStringLiteral("front"), QStringLiteral("behind"), QStringLiteral("new 1")})
            compositor.setStates(other, {});
        compositor.addToplevel(QStringLiteral("org.example.Term"), title, {kFakeActivatedState});
        ASSERT_TRUE(processEventsUntil([&] { return numberOf(title) != 0 && desktop->snapshot().activeToplevel == numberOf(title); },
                                       kFakeDeadline));
        const quint32 number = numberOf(title);
        ASSERT_TRUE(processEventsUntil([&] {
            return std::count(told.cbegin(), told.cend(), WindowServerEvent{WindowServerEventKind::windowCreated, number}) == 1;
        }, kFakeDeadline));
        EXPECT_EQ(focusedTold(number), 0) << "nothing watches it yet";
        if (c.otherActivatedBeforeWatched) {
            compositor.setStates(title, {});
            compositor.setStates(QStringLiteral("behind"), {kFakeActivatedState});
            ASSERT_TRUE(processEventsUntil([&] { return desktop->snapshot().activeToplevel == numberOf(QStringLiteral("behind")); },
                                           kFakeDeadline));
        }
        QSet<quint32> watched{numberOf(QStringLiteral("front")), numberOf(QStringLiteral("behind")), number};
        windows.requestWindowNotifications(watched);
        EXPECT_EQ(focusedTold(number), c.toldOnWatch);
        windows.requestWindowNotifications(watched);
        EXPECT_EQ(focusedTold(number), c.toldOnWatch) << "told once";
    }
}

} // namespace
