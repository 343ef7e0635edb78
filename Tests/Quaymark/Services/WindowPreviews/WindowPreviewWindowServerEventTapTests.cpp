#include "Services/WindowPreviews/WindowPreviewWindowServerEventTap.hpp"

#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QCoreApplication>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ostream>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

using TapEvent = WindowPreviewWindowServerEventTap::Event;
using TapNotification = WindowPreviewWindowServerEventTap::Notification;

QByteArray tapPayload(const QList<quint32>& words)
{
    QByteArray bytes(words.size() * 4, '\0');
    for (int i = 0; i < words.size(); ++i)
        qToLittleEndian<quint32>(words[i], bytes.data() + i * 4);
    return bytes;
}

struct TapParseCase {
    const char* name;
    quint32 code;
    QByteArray payload;
    std::optional<TapNotification> expected;
};

void PrintTo(const TapParseCase& parseCase, std::ostream* out)
{
    *out << parseCase.name;
}

class WindowServerPayloads : public ::testing::TestWithParam<TapParseCase> {};

TEST_P(WindowServerPayloads, ReadTheWindowFromTheRightWord)
{
    EXPECT_EQ(WindowPreviewWindowServerEventTap::parse(GetParam().code, GetParam().payload), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WindowServerPayloads,
    ::testing::Values(
        TapParseCase{"destroyed", 804, tapPayload({7}), TapNotification{TapEvent::windowDestroyed, 7}},
        TapParseCase{"focusedLittleEndian", 808, QByteArray::fromHex("04030201"), TapNotification{TapEvent::windowFocused, 0x01020304}},
        TapParseCase{"orderedOutIgnoresLaterWords", 816, tapPayload({12, 99, 98}), TapNotification{TapEvent::windowOrderedOut, 12}},
        TapParseCase{"addedToSpaceReadsThirdWord", 1325, tapPayload({5, 6, 42, 8}), TapNotification{TapEvent::windowAddedToSpace, 42}},
        TapParseCase{"removedFromSpaceTooShort", 1326, tapPayload({5, 6}), TapNotification{TapEvent::windowRemovedFromSpace, 0}},
        TapParseCase{"shortPayloadIsWindowZero", 811, QByteArray("\x01\x02", 2), TapNotification{TapEvent::windowCreated, 0}},
        TapParseCase{"spaceChangeWithoutPayload", 1329, QByteArray(), TapNotification{TapEvent::spaceCurrentChanged, 0}},
        TapParseCase{"activeSpace", 1401, tapPayload({3}), TapNotification{TapEvent::activeSpaceChanged, 3}},
        TapParseCase{"unknownCode", 900, tapPayload({7}), std::nullopt},
        TapParseCase{"nearbyUnknownCode", 805, tapPayload({7}), std::nullopt}),
    [](const ::testing::TestParamInfo<TapParseCase>& info) { return std::string(info.param.name); });

TEST(WindowServerEventCodes, RegisteredInTableOrder)
{
    QList<quint32> codes;
    for (const auto event : WindowPreviewWindowServerEventTap::events())
        codes << quint32(event);
    EXPECT_EQ(codes, (QList<quint32>{804, 808, 811, 815, 816, 1325, 1326, 1329, 1401, 2001}));
}

void flushTapPostedWork()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

// A tap over a small simulated desktop: application 100 owns windows 10 and 11, application 200
// window 20. Lookups run inline; their answers come back through the main thread's queue.
class WindowServerEventTap : public ::testing::Test {
protected:
    WindowServerEventTap()
    {
        auto state = trustedState();
        state.applications = {app(100, "com.example.notes", "Notes"), app(200, "com.example.mail", "Mail")};
        state.windows = {window(10, 100, "A", QRectF(0, 0, 400, 300)), window(11, 100, "B", QRectF(0, 0, 400, 300)),
                         window(20, 200, "C", QRectF(0, 0, 400, 300))};
        desktop = make(state);
        tap = std::make_unique<WindowPreviewWindowServerEventTap>(desktop->platform().windowServer, scheduler,
                                                                  [this](std::function<void()> work) {
                                                                      ++lookups;
                                                                      work();
                                                                  });
        scheduler.advance(seconds(100));
        tap->observe({100}, [this](const WindowPreviewLifecycleEvent& event) { received.append(event); });
        tap->updateWindowIDs({10, 11});
    }

    void at(double uptime)
    {
        scheduler.advance(seconds(uptime) - scheduler.clock().monotonic());
        flushTapPostedWork();
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    ManualScheduler scheduler;
    std::unique_ptr<WindowPreviewWindowServerEventTap> tap;
    QList<WindowPreviewLifecycleEvent> received;
    int lookups = 0;
};

struct TapReceiveCase {
    const char* name;
    TapEvent event;
    quint32 windowID;
    QList<WindowPreviewLifecycleEvent> expected;
};

void PrintTo(const TapReceiveCase& receiveCase, std::ostream* out)
{
    *out << receiveCase.name;
}

class WindowServerEventFilter : public WindowServerEventTap, public ::testing::WithParamInterface<TapReceiveCase> {};

TEST_P(WindowServerEventFilter, PassesOnlyEventsOfShownWindows)
{
    tap->receive(GetParam().event, GetParam().windowID);
    flushTapPostedWork();
    EXPECT_EQ(received, GetParam().expected);
}

using TapLifecycle = WindowPreviewLifecycleEvent;

INSTANTIATE_TEST_SUITE_P(
    Events, WindowServerEventFilter,
    ::testing::Values(
        TapReceiveCase{"destroyedShown", TapEvent::windowDestroyed, 10, {TapLifecycle::windowDestroyed(10)}},
        TapReceiveCase{"destroyedOther", TapEvent::windowDestroyed, 20, {}},
        TapReceiveCase{"focusedShown", TapEvent::windowFocused, 11, {TapLifecycle::windowFocused(11)}},
        TapReceiveCase{"focusedOther", TapEvent::windowFocused, 20, {}},
        TapReceiveCase{"orderedIn", TapEvent::windowOrderedIn, 10, {TapLifecycle::inventoryChanged()}},
        TapReceiveCase{"addedToSpace", TapEvent::windowAddedToSpace, 11, {TapLifecycle::inventoryChanged()}},
        TapReceiveCase{"removedFromSpaceOther", TapEvent::windowRemovedFromSpace, 20, {}},
        TapReceiveCase{"orderedOut", TapEvent::windowOrderedOut, 10, {TapLifecycle::windowOrderedOut(10, false)}},
        TapReceiveCase{"spaceChanged", TapEvent::spaceCurrentChanged, 0, {TapLifecycle::spaceTransition()}},
        TapReceiveCase{"activeSpaceChanged", TapEvent::activeSpaceChanged, 0, {TapLifecycle::spaceTransition()}},
        TapReceiveCase{"createdByObservedProcess", TapEvent::windowCreated, 11, {TapLifecycle::windowCreated(11)}},
        TapReceiveCase{"createdByOtherProcess", TapEvent::windowCreated, 20, {}},
        TapReceiveCase{"retitledShownCarriesTheServersTitle", TapEvent::windowTitleChanged, 11, {TapLifecycle::windowRetitled(11, "B")}},
        TapReceiveCase{"retitledOther", TapEvent::windowTitleChanged, 20, {}}),
    [](const ::testing::TestParamInfo<TapReceiveCase>& info) { return std::string(info.param.name); });

TEST_F(WindowServerEventTap, OrderedOutSoonAfterASpaceChangeIsPartOfTheTransition)
{
    // Seconds after the Space change.
    const QList<std::pair<double, bool>> orderedOutAfter{{0.4, true}, {0.59, true}, {0.6, false}, {0.7, false}};
    double base = 100.0;
    for (const auto& [offset, isTransition] : orderedOutAfter) {
        at(base);
        tap->receive(TapEvent::spaceCurrentChanged, 0);
        at(base + offset);
        received.clear();
        tap->receive(TapEvent::windowOrderedOut, 10);
        EXPECT_EQ(received, QList<TapLifecycle>{TapLifecycle::windowOrderedOut(10, isTransition)}) << offset;
        base += 10.0;
    }
}

TEST_F(WindowServerEventTap, CreationDuringASpaceChangeIsLookedUpOnceItHasPassed)
{
    at(100.0);
    tap->receive(TapEvent::spaceCurrentChanged, 0);
    at(100.2);
    received.clear();
    tap->receive(TapEvent::windowCreated, 11);
    at(100.599);
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(received.isEmpty());
    at(100.6);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(received, QList<TapLifecycle>{TapLifecycle::windowCreated(11)});
}

TEST_F(WindowServerEventTap, AnOwnerThatTurnsUpLateIsFoundByARetry)
{
    auto& server = desktop->windowServer();
    server.setAvailable(false); // the window server does not describe the new window yet
    tap->receive(TapEvent::windowCreated, 11);
    flushTapPostedWork();
    at(100.02);
    EXPECT_EQ(lookups, 2);
    EXPECT_TRUE(received.isEmpty());
    server.setAvailable(true);
    at(100.07);
    EXPECT_EQ(lookups, 3);
    EXPECT_EQ(received, QList<TapLifecycle>{TapLifecycle::windowCreated(11)});
}

TEST_F(WindowServerEventTap, AnOwnerNeverFoundGivesUpAfterFiveLookups)
{
    tap->receive(TapEvent::windowCreated, 31);
    for (double uptime : {100.0, 100.02, 100.07, 100.17, 100.37, 101.0, 105.0})
        at(uptime);
    EXPECT_EQ(lookups, 5);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(WindowServerEventTap, StopDropsEverythingAndAsksForNoWindows)
{
    auto& server = desktop->windowServer();
    EXPECT_EQ(server.requestedWindowNotifications(), (QSet<quint32>{10, 11}));
    tap->receive(TapEvent::windowCreated, 32); // its retries belong to the stopped generation
    flushTapPostedWork();
    tap->stop();
    EXPECT_TRUE(server.requestedWindowNotifications().isEmpty());
    for (TapEvent event : WindowPreviewWindowServerEventTap::events())
        tap->receive(event, 10);
    platform::SimulatedWindow late = window(32, 100, "New", QRectF(0, 0, 300, 200));
    desktop->openWindow(late);
    at(101.0);
    EXPECT_TRUE(received.isEmpty());
    // The retry that was due still looks once, then sees the stopped generation and ends.
    EXPECT_EQ(lookups, 2);
}

TEST_F(WindowServerEventTap, EventsFromTheWindowServerArriveOnTheMainThreadQueue)
{
    desktop->setWindowMinimized(10, true);
    desktop->setWindowMinimized(20, true);
    EXPECT_TRUE(received.isEmpty()); // queued, not delivered within the change
    flushTapPostedWork();
    EXPECT_EQ(received, QList<TapLifecycle>{TapLifecycle::windowOrderedOut(10, false)});
}

} // namespace
