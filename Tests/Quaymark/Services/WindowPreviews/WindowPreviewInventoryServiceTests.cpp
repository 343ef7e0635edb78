#include "Services/WindowPreviews/WindowPreviewInventoryService.hpp"

#include "Quaymark/Services/FakeRemoteAccessibility.hpp"
#include "Services/Accessibility/AXRemoteWindowResolver.hpp"
#include "Services/WindowPreviews/WindowPreviewInventoryPolicy.hpp"

#include <gtest/gtest.h>

namespace quaymark::window_preview_inventory_service_tests {

using fake_remote_accessibility::FakeRemoteAccessibility;
using State = WindowPreviewWindowServerState;
using Liveness = WindowPreviewWindowLiveness;

constexpr qint32 kPid = 100;
constexpr qint32 kHelperPid = 101;
constexpr quint64 kUser = 0x1;
constexpr quint64 kFull = WindowPreviewInventoryPolicy::fullscreenSpaceBit;
constexpr quint64 kDoc = WindowPreviewInventoryPolicy::documentTag;
constexpr quint64 kMin = WindowPreviewInventoryPolicy::minimizedTag;

BrowserWindowInventoryCandidate listed(quint32 id, bool onScreen, QString title = QStringLiteral("Doc"), qint32 pid = kPid)
{
    return {id, pid, std::move(title), QRectF(100, 100, 800, 600), onScreen, 1.0};
}

AccessibilityWindowDetails axWindow(quint32 id, bool minimized = false, bool fullscreen = false)
{
    return {id, QStringLiteral("AX %1").arg(id), QRectF(110, 120, 700, 500), QStringLiteral("AXWindow"),
            QStringLiteral("AXStandardWindow"), minimized, fullscreen};
}

QList<quint32> ids(const WindowPreviewInventoryScan& scan)
{
    QList<quint32> result;
    for (const auto& snapshot : scan.snapshots)
        result.append(snapshot.id);
    return result;
}

// Providers answering from the fields; the service is built on first use.
class Inventory : public ::testing::Test {
public:
    std::optional<WindowPreviewWindowList> list = WindowPreviewWindowList{{}, QHash<quint32, State>{}, true};
    QHash<qint32, AccessibilityWindowInventoryResult> accessibility;
    std::optional<WindowPreviewSpaceSnapshot> spaces = WindowPreviewSpaceSnapshot{{1}, {}, {9}};
    bool trusted = true;
    int providerCalls = 0;
    ManualClock clock;
    std::shared_ptr<FakeRemoteAccessibility> remote = std::make_shared<FakeRemoteAccessibility>();
    WindowPreviewTarget target{QStringLiteral("app"), QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), {kPid}, false};

    WindowPreviewInventoryService& service()
    {
        if (!m_service) {
            WindowPreviewInventoryService::Providers p;
            p.windowListProvider = [this] { ++providerCalls; return list; };
            p.accessibilityProvider = [this](const QSet<qint32>&) { ++providerCalls; return accessibility; };
            p.spaceProvider = [this](const QSet<quint32>&) { ++providerCalls; return spaces; };
            p.remoteResolver = std::make_shared<AXRemoteWindowResolver>(remote, clock);
            p.isAccessibilityTrusted = [this] { return trusted; };
            p.clock = &clock;
            m_service = std::make_unique<WindowPreviewInventoryService>(std::move(p));
        }
        return *m_service;
    }
    void addWindow(const BrowserWindowInventoryCandidate& window, std::optional<State> state = State{0, kUser, kDoc},
                   std::optional<QSet<quint64>> windowSpaces = QSet<quint64>{1})
    {
        list->windows.append(window);
        if (state)
            list->statesByWindowID->insert(window.id, *state);
        if (windowSpaces)
            spaces->spacesByWindowID.insert(window.id, *windowSpaces);
    }
    void setAccessibility(QList<AccessibilityWindowDetails> windows, qint32 pid = kPid)
    {
        accessibility.insert(pid, AccessibilityWindowInventoryResult::verified(std::move(windows)));
    }

private:
    std::unique_ptr<WindowPreviewInventoryService> m_service;
};

TEST_F(Inventory, TargetWithoutProcessesAsksNoSource)
{
    target.processIDs.clear();
    EXPECT_EQ(service().scan(target), WindowPreviewInventoryScan{});
    EXPECT_EQ(providerCalls, 0);
}

struct RecordCase {
    const char* name;
    BrowserWindowInventoryCandidate window;
    AccessibilityWindowDetails record;
    std::optional<State> state;
    std::optional<QSet<quint64>> windowSpaces;
    bool hidden;
    bool accepted;
};

TEST_F(Inventory, WindowsWithAnAccessibilityRecord)
{
    auto offScreen = listed(7, false);
    auto transparent = listed(7, false);
    transparent.alpha = 0;
    auto narrow = listed(7, true);
    narrow.frame.setWidth(99);
    const QSet<quint64> shown{1};
    const QSet<quint64> elsewhere{2};
    const RecordCase cases[] = {
        {"on screen", listed(7, true), axWindow(7), State{0, kUser, kDoc}, shown, false, true},
        {"99 points wide", narrow, axWindow(7), State{0, kUser, kDoc}, shown, false, false},
        {"raised layer, minimised", listed(7, false), axWindow(7, true), State{3, kUser, kDoc | kMin}, shown, false, false},
        {"minimised, transparent", transparent, axWindow(7, true), State{0, kUser, kDoc}, shown, false, true},
        {"minimised tag only", transparent, axWindow(7), State{0, kUser, kDoc | kMin}, shown, false, true},
        {"hidden application", transparent, axWindow(7), State{0, kUser, kDoc}, shown, true, true},
        {"transparent", transparent, axWindow(7), State{0, kUser, kDoc}, elsewhere, false, false},
        {"record says full screen", offScreen, axWindow(7, false, true), std::nullopt, shown, false, true},
        {"full-screen Space", offScreen, axWindow(7), State{0, kFull, kDoc}, shown, false, true},
        {"on a Space not shown", offScreen, axWindow(7), State{0, kUser, kDoc}, elsewhere, false, true},
        {"on a shown Space but off screen", offScreen, axWindow(7), State{0, kUser, kDoc}, QSet<quint64>{1, 2}, false, false},
        {"no Spaces, not cached", offScreen, axWindow(7), State{0, kUser, kDoc}, std::nullopt, false, false},
    };
    for (const RecordCase& c : cases) {
        list = WindowPreviewWindowList{{}, QHash<quint32, State>{}, true};
        spaces = WindowPreviewSpaceSnapshot{{1}, {}, {}};
        addWindow(c.window, c.state, c.windowSpaces);
        setAccessibility({c.record});
        target.isHidden = c.hidden;
        target.appID = QString::fromLatin1(c.name); // a cache of its own
        EXPECT_EQ(ids(service().scan(target)), c.accepted ? QList<quint32>{7} : QList<quint32>{}) << c.name;
    }
}

TEST_F(Inventory, WindowsKnownOnlyToTheWindowServer)
{
    const struct {
        const char* name;
        std::optional<State> state;
        std::optional<QSet<quint64>> windowSpaces;
        bool accessibilityAnswers; // else the process is unavailable
        bool trusted;
        bool accepted;
    } cases[] = {
        {"document on a Space not shown", State{0, kUser, kDoc}, QSet<quint64>{2}, true, true, true},
        {"document on the shown Space, off screen", State{0, kUser, kDoc}, QSet<quint64>{1}, true, true, false},
        {"not a document", State{0, kUser, 0}, QSet<quint64>{2}, true, true, false},
        {"no state, accessibility answered", std::nullopt, QSet<quint64>{2}, true, false, false},
        {"no state, trusted but unanswered", std::nullopt, QSet<quint64>{2}, false, true, false},
        {"no state, accessibility not trusted", std::nullopt, QSet<quint64>{2}, false, false, true},
        {"no state, untrusted, no Spaces for it", std::nullopt, std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        list = WindowPreviewWindowList{{}, QHash<quint32, State>{}, true};
        if (!c.state)
            list->statesByWindowID.reset();
        spaces = WindowPreviewSpaceSnapshot{{1}, {}, {}};
        addWindow(listed(7, false), c.state, c.windowSpaces);
        accessibility.clear();
        if (c.accessibilityAnswers)
            setAccessibility({});
        else
            accessibility.insert(kPid, AccessibilityWindowInventoryResult::unavailable());
        trusted = c.trusted;
        remote->supportsTokens = false;
        EXPECT_EQ(ids(service().scan(target)), c.accepted ? QList<quint32>{7} : QList<quint32>{}) << c.name;
    }
}

TEST_F(Inventory, VerifiedRecordOutlivesItsAccessibilityListingWhileAcceptedOrFor1Point5Seconds)
{
    spaces.reset(); // no Space-based rule: only the retained record keeps the window
    addWindow(listed(7, true), State{0, kUser, 0});
    setAccessibility({axWindow(7)});
    ASSERT_EQ(ids(service().scan(target)), QList<quint32>{7});

    // Gone from accessibility and off screen: rule of the retained record.
    setAccessibility({});
    list->windows[0].isOnScreen = false;
    clock.advance(seconds(2));
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{7}) << "kept while accepted";

    // Rejected once (on no Space): dropped, as its last verification is over 1.5 s old.
    (*list->statesByWindowID)[7].spaceTypeMask = 0;
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{});
    (*list->statesByWindowID)[7].spaceTypeMask = kUser;
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{}) << "the record is gone";

    // Freshly verified, then rejected within 1.5 s: still there for the next scan.
    setAccessibility({axWindow(7)});
    list->windows[0].isOnScreen = true;
    ASSERT_EQ(ids(service().scan(target)), QList<quint32>{7});
    setAccessibility({});
    list->windows[0].isOnScreen = false;
    (*list->statesByWindowID)[7].spaceTypeMask = 0;
    clock.advance(seconds(1));
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{});
    (*list->statesByWindowID)[7].spaceTypeMask = kUser;
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{7});

    // Another application's cache is its own.
    target.appID = QStringLiteral("other");
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{});
}

TEST_F(Inventory, RemoteSearchOnlyForWindowsWithNeitherRecordNorState)
{
    addWindow(listed(7, false), State{0, kUser, 0}, QSet<quint64>{2});
    addWindow(listed(8, false, QString()), std::nullopt, QSet<quint64>{2});
    addWindow(listed(9, true), std::nullopt, QSet<quint64>{1});
    setAccessibility({axWindow(9)});
    remote->addWindow(kPid, 2, 8);
    const auto scan = service().scan(target);
    EXPECT_EQ(ids(scan), (QList<quint32>{8, 9}));
    EXPECT_EQ(service().remoteResolver()->cursor(kPid)->candidateWindowIDs, QSet<quint32>{8});
    // The found record gives the frame and, for an untitled server window, the title.
    EXPECT_EQ(scan.snapshots[0].frame, QRectF(10, 20, 640, 480));
    EXPECT_EQ(scan.snapshots[0].title, QStringLiteral("Window 8"));
    EXPECT_EQ(scan.snapshots[1].frame, QRectF(110, 120, 700, 500));
    EXPECT_EQ(scan.snapshots[1].title, QStringLiteral("Doc"));
}

TEST_F(Inventory, SnapshotsMergeProcessesInListOrderWithTheirStates)
{
    target.processIDs = {kPid, kHelperPid};
    spaces->fullscreenSpaceIDs = {9};
    addWindow(listed(20, false, QStringLiteral("Report.pages - Pages"), kHelperPid), State{0, kUser, kDoc | kMin}, QSet<quint64>{1});
    addWindow(listed(10, true, QStringLiteral(" Notes ")), State{0, kUser, kDoc}, QSet<quint64>{1});
    addWindow(listed(30, false, QStringLiteral("Slides"), kHelperPid), State{0, kUser, kDoc}, QSet<quint64>{9});
    addWindow(listed(40, true, QStringLiteral("Later")), State{0, kUser, kDoc}, QSet<quint64>{1});
    setAccessibility({});
    setAccessibility({}, kHelperPid);
    const auto scan = service().scan(target);
    ASSERT_EQ(ids(scan), (QList<quint32>{20, 10, 30, 40}));
    const auto& minimised = scan.snapshots[0];
    EXPECT_EQ(minimised.title, QStringLiteral("Report.pages"));
    EXPECT_TRUE(minimised.isMinimized);
    EXPECT_EQ(minimised.ownerPID, kHelperPid);
    EXPECT_EQ(minimised.ownerName, QStringLiteral("Pages"));
    EXPECT_EQ(minimised.bundleIdentifier, QStringLiteral("com.apple.iWork.Pages"));
    EXPECT_EQ(scan.snapshots[1].title, QStringLiteral("Notes"));
    EXPECT_TRUE(scan.snapshots[2].isFullscreen); // on a full-screen Space
    EXPECT_FALSE(scan.snapshots[1].isFullscreen);
    QList<bool> current;
    for (const auto& snapshot : scan.snapshots)
        current.append(snapshot.isCurrentWindow);
    EXPECT_EQ(current, (QList<bool>{false, true, false, false})); // the first one on screen
    EXPECT_EQ(scan.observedWindowIDs, (QSet<quint32>{10, 20, 30, 40}));
    EXPECT_TRUE(scan.isAuthoritative);
}

TEST_F(Inventory, AuthoritativeOnlyWhenEverySourceWasComplete)
{
    const struct {
        const char* name;
        std::function<void(Inventory&)> change;
        bool authoritative;
    } cases[] = {
        {"every source complete", [](Inventory&) {}, true},
        {"list of shown Spaces only", [](Inventory& t) { t.list->coversAllSpaces = false; }, false},
        {"no states", [](Inventory& t) { t.list->statesByWindowID.reset(); }, false},
        {"no Spaces", [](Inventory& t) { t.spaces.reset(); }, false},
        {"one process unavailable",
         [](Inventory& t) {
             t.target.processIDs.insert(kHelperPid);
             t.accessibility.insert(kHelperPid, AccessibilityWindowInventoryResult::unavailable());
         },
         false},
        {"one process unanswered", [](Inventory& t) { t.target.processIDs.insert(kHelperPid); }, false},
    };
    for (const auto& c : cases) {
        list = WindowPreviewWindowList{{}, QHash<quint32, State>{}, true};
        spaces = WindowPreviewSpaceSnapshot{{1}, {}, {}};
        target.processIDs = {kPid};
        accessibility.clear();
        addWindow(listed(7, true));
        setAccessibility({axWindow(7)});
        c.change(*this);
        const auto scan = service().scan(target);
        EXPECT_EQ(scan.isAuthoritative, c.authoritative) << c.name;
        EXPECT_EQ(ids(scan), QList<quint32>{7}) << c.name;
    }
}

TEST_F(Inventory, CancelledScanGivesNoSnapshotsAndLeavesTheCacheUnwritten)
{
    spaces.reset();
    addWindow(listed(7, true), State{0, kUser, 0});
    setAccessibility({axWindow(7)});
    const auto cancelled = service().scan(target, [] { return true; });
    EXPECT_TRUE(cancelled.snapshots.isEmpty());
    EXPECT_FALSE(cancelled.isAuthoritative);
    EXPECT_EQ(cancelled.observedWindowIDs, QSet<quint32>{7});

    // Had the record been stored, the retained-record rule would keep this window.
    setAccessibility({});
    list->windows[0].isOnScreen = false;
    EXPECT_EQ(ids(service().scan(target)), QList<quint32>{});
}

TEST_F(Inventory, WithoutAWindowListOnlyAccessibilityWindowsAreListed)
{
    list.reset();
    auto floating = axWindow(4);
    floating.subrole = QStringLiteral("AXFloatingWindow");
    auto frameless = axWindow(5);
    frameless.frame.reset();
    auto small = axWindow(6);
    small.frame = QRectF(0, 0, 100, 99);
    auto untitled = axWindow(8);
    untitled.title = QStringLiteral("Draft - pages");
    setAccessibility({axWindow(1, true), floating, frameless, small, untitled, axWindow(9)});
    const auto scan = service().scan(target);
    ASSERT_EQ(ids(scan), (QList<quint32>{1, 8, 9}));
    EXPECT_FALSE(scan.snapshots[0].isCurrentWindow);
    EXPECT_FALSE(scan.snapshots[0].isOnScreen);
    EXPECT_TRUE(scan.snapshots[1].isCurrentWindow); // the first one not minimised
    EXPECT_FALSE(scan.snapshots[2].isCurrentWindow);
    EXPECT_EQ(scan.snapshots[1].title, QStringLiteral("Draft"));
    EXPECT_EQ(scan.snapshots[1].frame, QRectF(110, 120, 700, 500));
    EXPECT_FALSE(scan.isAuthoritative);
    EXPECT_EQ(scan.observedWindowIDs, (QSet<quint32>{1, 8, 9}));
}

TEST_F(Inventory, SnapshotOfOneWindowComesFromAFullScan)
{
    addWindow(listed(7, true));
    addWindow(listed(8, true, QStringLiteral("Second")));
    setAccessibility({axWindow(7), axWindow(8)});
    const auto second = service().snapshot(target, 8);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->title, QStringLiteral("Second"));
    EXPECT_FALSE(service().snapshot(target, 99).has_value());
}

TEST_F(Inventory, Liveness)
{
    const struct {
        const char* name;
        std::function<void(Inventory&)> change;
        Liveness expected;
    } cases[] = {
        {"listed with a record", [](Inventory&) {}, Liveness::live},
        {"not trusted", [](Inventory& t) { t.trusted = false; }, Liveness::unknown},
        {"no window list", [](Inventory& t) { t.list.reset(); }, Liveness::unknown},
        {"empty window list", [](Inventory& t) { t.list->windows.clear(); }, Liveness::destroyed},
        {"another process's window", [](Inventory& t) { t.list->windows[0].ownerPID = 5; }, Liveness::destroyed},
        {"record, no Spaces", [](Inventory& t) { t.spaces.reset(); t.list->windows[0].alpha = 0; }, Liveness::live},
        {"record, raised layer", [](Inventory& t) { (*t.list->statesByWindowID)[7].level = 8; }, Liveness::destroyed},
        {"record, transparent", [](Inventory& t) { t.list->windows[0].alpha = 0; }, Liveness::destroyed},
        {"record, on a shown Space, off screen", [](Inventory& t) { t.list->windows[0].isOnScreen = false; }, Liveness::destroyed},
        {"record, on a Space not shown",
         [](Inventory& t) {
             t.list->windows[0].isOnScreen = false;
             t.spaces->spacesByWindowID[7] = {2};
         },
         Liveness::live},
        {"no record, on screen", [](Inventory& t) { t.setAccessibility({}); }, Liveness::live},
        {"no record, document elsewhere",
         [](Inventory& t) {
             t.setAccessibility({});
             t.list->windows[0].isOnScreen = false;
             t.spaces->spacesByWindowID[7] = {2};
         },
         Liveness::live},
        {"no record, not a document, all answered",
         [](Inventory& t) {
             t.setAccessibility({});
             t.list->windows[0].isOnScreen = false;
             (*t.list->statesByWindowID)[7].tags = 0;
         },
         Liveness::destroyed},
        {"no record, not a document, one unavailable",
         [](Inventory& t) {
             t.accessibility.insert(kPid, AccessibilityWindowInventoryResult::unavailable());
             t.list->windows[0].isOnScreen = false;
             (*t.list->statesByWindowID)[7].tags = 0;
         },
         Liveness::unknown},
        {"no record, no state, one unavailable",
         [](Inventory& t) {
             t.accessibility.clear();
             t.list->windows[0].isOnScreen = false;
             t.list->statesByWindowID.reset();
         },
         Liveness::unknown},
        {"found by the remote search",
         [](Inventory& t) {
             t.setAccessibility({});
             t.list->windows[0].isOnScreen = false;
             (*t.list->statesByWindowID)[7].tags = 0;
             t.remote->addWindow(kPid, 6, 7);
         },
         Liveness::destroyed /* a record on a shown Space, off screen */},
        {"found by the remote search, minimised",
         [](Inventory& t) {
             t.setAccessibility({});
             t.list->windows[0].isOnScreen = false;
             (*t.list->statesByWindowID)[7].tags = 0;
             t.remote->addWindow(kPid, 6, 7);
             t.remote->attributesOf(kPid, 6).insert(QStringLiteral("AXMinimized"), true);
         },
         Liveness::live},
    };
    for (const auto& c : cases) {
        list = WindowPreviewWindowList{{}, QHash<quint32, State>{}, true};
        spaces = WindowPreviewSpaceSnapshot{{1}, {}, {}};
        accessibility.clear();
        trusted = true;
        remote = std::make_shared<FakeRemoteAccessibility>();
        addWindow(listed(7, true));
        setAccessibility({axWindow(7)});
        c.change(*this);
        WindowPreviewInventoryService::Providers p;
        p.windowListProvider = [this] { return list; };
        p.accessibilityProvider = [this](const QSet<qint32>&) { return accessibility; };
        p.spaceProvider = [this](const QSet<quint32>&) { return spaces; };
        p.remoteResolver = std::make_shared<AXRemoteWindowResolver>(remote, clock);
        p.isAccessibilityTrusted = [this] { return trusted; };
        WindowPreviewInventoryService fresh(std::move(p));
        EXPECT_EQ(fresh.liveness(target, 7), c.expected) << c.name;
    }
}

} // namespace quaymark::window_preview_inventory_service_tests
