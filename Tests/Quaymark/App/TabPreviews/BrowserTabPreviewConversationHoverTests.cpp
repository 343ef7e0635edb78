// The tab-preview drawer over conversation rows: the dwell, the switch of an open drawer that
// waits for the conversation's body, following conversation rows under a resting pointer, leaving
// rows and activating a card, on the manual clock with the real drawer windows and fake rows.
#include "Quaymark/App/Panel/PanelFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Services/Conversations/ConversationPreviewService.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"

#include <QCoreApplication>
#include <QMutex>
#include <QWaitCondition>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using namespace std::chrono_literals;

class ConvHoverNoPictures final : public BrowserTabPreviewRecording {
public:
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget) override { co_return std::nullopt; }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString, QString) override { co_return std::nullopt; }
    void captureIfNeeded(const BrowserTabPreviewTarget&, int) override {}
    bool hasCaptureTask(const BrowserTabPreviewTarget&) const override { return false; }
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget) override { co_return; }
};

// Bodies of conversations and notes, by id; a held id makes its reader wait (on its pool thread)
// until the test lets it through, so a test decides when a body has loaded.
class ConvHoverBodies {
public:
    void hold(const QString& id)
    {
        const QMutexLocker locker(&m_lock);
        m_held.insert(id);
    }
    void release(const QString& id)
    {
        const QMutexLocker locker(&m_lock);
        m_held.remove(id);
        m_wake.wakeAll();
    }
    void releaseAll()
    {
        const QMutexLocker locker(&m_lock);
        m_held.clear();
        m_wake.wakeAll();
    }
    std::optional<QString> read(const QString& id)
    {
        QMutexLocker locker(&m_lock);
        while (m_held.contains(id))
            m_wake.wait(&m_lock);
        return QStringLiteral("last message of ") + id;
    }

private:
    QMutex m_lock;
    QWaitCondition m_wake;
    QSet<QString> m_held;
};

class ConvHoverNoteReader final : public ConversationPreviewNoteReader {
public:
    explicit ConvHoverNoteReader(std::shared_ptr<ConvHoverBodies> bodies) : m_bodies(std::move(bodies)) {}
    std::optional<QString> excerpt(const ConversationPreviewNote& note) override { return m_bodies->read(note.title); }

private:
    std::shared_ptr<ConvHoverBodies> m_bodies;
};

class ConvHoverRows final : public BrowserTabPreviewRowFrames {
public:
    QList<Row> rows;
    std::optional<QRectF> area;

    std::optional<Row> nearest(QPointF p, bool tabsOnly) const
    {
        std::optional<Row> best;
        double bestDistance = 0;
        for (const Row& row : rows) {
            if (p.x() < row.frame.left() || p.x() > row.frame.right() || (tabsOnly && !row.target))
                continue;
            const double d = p.y() < row.frame.top() ? row.frame.top() - p.y() : p.y() > row.frame.bottom() ? p.y() - row.frame.bottom() : 0;
            if (d > 6 || (best && d >= bestDistance))
                continue;
            best = row;
            bestDistance = d;
        }
        return best;
    }
    std::optional<Row> nearestTabRow(QPointF p) const override { return nearest(p, true); }
    std::optional<Row> nearestAnyRow(QPointF p) const override { return nearest(p, false); }
    std::optional<QRectF> browserAreaFrame() const override { return area; }
};

const QDateTime kConvUpdatedAt(QDate(2026, 3, 10), QTime(11, 50), Qt::UTC);

ConversationPreview convThread(const QString& id, ConversationPreviewKind kind = ConversationPreviewKind::dived)
{
    DivedSidebarThreadInfo thread;
    thread.id = id;
    thread.title = QStringLiteral("Thread ") + id;
    thread.updatedAt = kConvUpdatedAt;
    return ConversationPreview{ConversationPreview::Thread{thread, kind}, std::nullopt, QStringLiteral("Quaymark")};
}

ConversationPreview convNote(const QString& title)
{
    ConversationPreviewNote note;
    note.id = QUuid(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"));
    note.userID = QStringLiteral("notion-user");
    note.title = title;
    return ConversationPreview{ConversationPreview::Note{note}, std::nullopt, std::nullopt};
}

ConversationPreview convClosedTab(const QString& url)
{
    BrowserClosedTabStore::Entry entry;
    entry.url = url;
    entry.title = QStringLiteral("Closed");
    entry.bundleIdentifier = QStringLiteral("com.google.Chrome");
    return ConversationPreview{ConversationPreview::ClosedTab{entry}, std::nullopt, std::nullopt};
}

BrowserTabPreviewTarget convTab(const QString& tab)
{
    BrowserTabPreviewTarget t;
    t.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    t.key.ownerPID = 300;
    t.key.windowID = 77;
    t.key.tabID = tab;
    t.key.browserWindowID = QStringLiteral("9");
    t.id = QStringLiteral("chrome:9:") + tab;
    t.ownerPID = 300;
    t.windowID = 77;
    t.title = QStringLiteral("Tab ") + tab;
    t.url = QStringLiteral("https://example.com/") + tab;
    return t;
}

BrowserTabPreviewRowFrames::Row convRow(const ConversationPreview& conversation, const QRectF& frame)
{
    return {conversation.identity(), std::nullopt, frame, [conversation] { return conversation; }};
}

// Top-left global frames: three rows in the list area left of the drawer.
const QRectF kConvRowA{20, 300, 330, 28};
const QRectF kConvRowB{20, 328, 330, 28};
const QRectF kConvRowC{20, 356, 330, 28};
const QRectF kConvArea{16, 100, 340, 700};
const QPointF kConvOnA{100, 314};
const QPointF kConvOnB{100, 342};

class ConversationDrawerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        ConversationPreviewService::Environment cards;
        cards.home = folder.path();
        cards.clock = &scheduler.clock();
        cards.notionReader = std::make_shared<ConvHoverNoteReader>(bodies);
        cards.lastMessageReader = [held = bodies](ConversationPreviewKind, const QString& id) { return held->read(id); };
        service = std::make_shared<ConversationPreviewService>(std::move(cards));
        tabs().setConversationService(service);
        tabs().installSession(pictures, scheduler, true);
        tabs().setRowFrames(&rows);
        rows.area = kConvArea;
        rows.rows = {convRow(ca, kConvRowA), convRow(cb, kConvRowB), convRow(cc, kConvRowC)};
        auto& ops = tabs().conversationOperations;
        ops.leaveClosedPage = [this] {
            calls << QStringLiteral("leave closed page");
            return showingClosed;
        };
        ops.restoreClosedItem = [this](const QString& id) { calls << QStringLiteral("restore ") + id; };
        ops.openThread = [this](const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) {
            calls << QStringLiteral("open ") + toRaw(kind) + u' ' + thread.id;
        };
        ops.openNote = [this](const ConversationPreviewNote& note) { calls << QStringLiteral("open note ") + note.title; };
        ops.reopenClosedTab = [this](const BrowserClosedTabStore::Entry& entry) { calls << QStringLiteral("reopen ") + entry.url; };
        tabs().closeOtherDrawers = [this] { calls << QStringLiteral("close others"); };
        notifications.observe(BrowserTabPreviewDrawerController::didShowNotification, &context,
                              [this](const Notification&) { ++shows; });
    }
    void TearDown() override
    {
        bodies->releaseAll();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        drawers.reset();
    }

    BrowserTabPreviewDrawerController& tabs() { return drawers->browserTabPreview(); }
    HoverDrawerController& drawer() { return tabs().drawer(); }
    // The clock alone: bodies that finished loading are delivered only by `deliverBodies`.
    void step(Duration by) { scheduler.advance(by); }
    void advance(double s)
    {
        scheduler.advance(seconds(s));
        QCoreApplication::processEvents();
    }
    // Every body that is not held has loaded and is recorded as shown.
    void deliverBodies()
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    void pointAt(QPointF topLeft) { desktop->movePointer(platform::ScreenGeometry::toAppKit(topLeft, kPrimaryFrame)); }
    void measure(double height = 120)
    {
        tabs().contentHeightDidChange({tabs().session()->contentIdentity(), tabs().placement()->measurementGeneration(), height});
    }
    void openOn(const ConversationPreview& conversation, QPointF at, const QRectF& frame)
    {
        pointAt(at);
        tabs().hover(conversation, true, frame);
        advance(0.4);
        measure();
        ASSERT_TRUE(drawer().isVisible());
        calls.clear();
    }
    std::optional<QString> shownIdentity() const
    {
        return const_cast<ConversationDrawerTest*>(this)->tabs().session()->contentIdentity();
    }

    std::shared_ptr<ConvHoverBodies> bodies = std::make_shared<ConvHoverBodies>();
    std::shared_ptr<ConversationPreviewService> service;
    std::unique_ptr<HoverDrawerInstances> drawers;
    ConvHoverNoPictures pictures;
    ConvHoverRows rows;
    ConversationPreview ca = convThread(QStringLiteral("a"));
    ConversationPreview cb = convThread(QStringLiteral("b"));
    ConversationPreview cc = convThread(QStringLiteral("c"));
    bool showingClosed = false;
    QStringList calls;
    int shows = 0;
};

// --- the dwell --------------------------------------------------------------------------------

TEST_F(ConversationDrawerTest, AConversationRowOpensTheDrawerWithItsCardAfterTheDwellAndAMeasurement)
{
    // The body is held until the test lets it through: it loads after the card shows.
    bodies->hold(QStringLiteral("a"));
    pointAt(kConvOnA);
    tabs().hover(ca, true, kConvRowA);
    EXPECT_EQ(tabs().highlightedTargetID(), std::optional<QString>(QStringLiteral("thread:a"))) << "highlighted at once";
    EXPECT_FALSE(tabs().requestedTarget());
    step(390ms);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().session()->conversation()) << "nothing selected before the dwell";
    step(10ms);
    EXPECT_FALSE(drawer().isVisible()) << "not before the content measured itself";
    ASSERT_TRUE(tabs().session()->conversation());
    measure();
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(calls.contains(QStringLiteral("close others")));
    const auto* thread = std::get_if<ConversationPreview::Thread>(&tabs().session()->conversation()->source);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(tabs().session()->displayedTitle(), QStringLiteral("Thread a"));
    EXPECT_EQ(tabs().session()->displayedURL(), service->subtitle(thread->thread, QStringLiteral("Quaymark")));
    EXPECT_EQ(shownIdentity(), std::optional<QString>(QStringLiteral("thread:a")));
    EXPECT_DOUBLE_EQ(platform::ScreenGeometry::toTopLeft(drawer().frame(), kPrimaryFrame).top(), kConvRowA.top());
    // The body arrives later and replaces the loading state.
    EXPECT_FALSE(tabs().session()->conversationDetail());
    bodies->release(QStringLiteral("a"));
    deliverBodies();
    ASSERT_TRUE(tabs().session()->conversationDetail());
    EXPECT_EQ(tabs().session()->conversationDetail()->lastMessage, std::optional<QString>(QStringLiteral("last message of a")));
}

TEST_F(ConversationDrawerTest, AReportMeasuredForAnotherIdentityOrGenerationDoesNotOpenIt)
{
    pointAt(kConvOnA);
    tabs().hover(ca, true, kConvRowA);
    step(400ms);
    tabs().contentHeightDidChange({QStringLiteral("thread:b"), tabs().placement()->measurementGeneration(), 120});
    tabs().contentHeightDidChange({QStringLiteral("thread:a"), tabs().placement()->measurementGeneration() - 1, 120});
    EXPECT_FALSE(drawer().isVisible());
    measure();
    EXPECT_TRUE(drawer().isVisible());
}

// --- switching an open drawer -------------------------------------------------------------------

struct ConvSwitchCase {
    const char* name;
    ConversationPreview next;
    int bodyAtMs;   // when the next conversation's body has loaded: -1 never, 0 before the hover
    int switchAtMs; // when the drawer shows it
};

class ConversationSwitchTest : public ConversationDrawerTest, public ::testing::WithParamInterface<ConvSwitchCase> {};

TEST_P(ConversationSwitchTest, TheOpenDrawerSwitchesOnceTheBodyIsLoadedOrAfterTenShortWaits)
{
    const ConvSwitchCase& k = GetParam();
    openOn(ca, kConvOnA, kConvRowA);
    deliverBodies();
    const QString heldID = std::holds_alternative<ConversationPreview::Note>(k.next.source)
                               ? std::get<ConversationPreview::Note>(k.next.source).entry.title
                               : k.next.identity().section(u':', 1);
    if (k.bodyAtMs == 0)
        service->recordShownDetail(ConversationPreviewDetail{QStringLiteral("ready")}, k.next);
    else
        bodies->hold(heldID);
    rows.rows[1] = convRow(k.next, kConvRowB);
    pointAt(kConvOnB);
    tabs().hover(k.next, true, kConvRowB);
    EXPECT_EQ(tabs().highlightedTargetID(), std::optional<QString>(k.next.identity()));
    std::optional<int> switchedAt;
    for (int t = 0; t <= 200 && !switchedAt; t += 5) {
        if (t > 0)
            step(5ms);
        if (t == k.bodyAtMs) {
            bodies->release(heldID);
            deliverBodies();
        }
        if (shownIdentity() == k.next.identity())
            switchedAt = t;
        else
            EXPECT_EQ(shownIdentity(), std::optional<QString>(QStringLiteral("thread:a"))) << "A stays until the switch, at " << t;
    }
    EXPECT_EQ(switchedAt, std::optional<int>(k.switchAtMs));
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_FALSE(tabs().isSwitchPending());
    EXPECT_EQ(shows, 1) << "switched in place";
    EXPECT_EQ(tabs().placement()->tabFrame(), std::optional<QRectF>(kConvRowB));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversationSwitchTest,
    ::testing::Values(ConvSwitchCase{"BodyAlreadyLoaded", convThread(QStringLiteral("b")), 0, 0},
                      // Waits at 0, 15 and 30 ms; the body is there at the pass at 45.
                      ConvSwitchCase{"BodyArrivesAfter40ms", convThread(QStringLiteral("b")), 40, 45},
                      ConvSwitchCase{"ClaudeBodyArrivesAfter100ms", convThread(QStringLiteral("b"), ConversationPreviewKind::claude), 100, 105},
                      ConvSwitchCase{"BodyNeverArrives", convThread(QStringLiteral("b")), -1, 150},
                      ConvSwitchCase{"NoteWaitsLikeAThread", convNote(QStringLiteral("Plan")), -1, 150},
                      ConvSwitchCase{"WorkBuddyAtOnce", convThread(QStringLiteral("b"), ConversationPreviewKind::workBuddy), -1, 0},
                      ConvSwitchCase{"ClosedTabAtOnce", convClosedTab(QStringLiteral("https://example.com/gone")), -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversationDrawerTest, AnotherRowDuringTheWaitReplacesThePendingSwitch)
{
    openOn(ca, kConvOnA, kConvRowA);
    bodies->hold(QStringLiteral("b"));
    bodies->hold(QStringLiteral("c"));
    pointAt(kConvOnB);
    tabs().hover(cb, true, kConvRowB);
    step(60ms);
    pointAt(QPointF(100, 370));
    tabs().hover(cc, true, kConvRowC);
    step(100ms);
    EXPECT_EQ(shownIdentity(), std::optional<QString>(QStringLiteral("thread:a"))) << "C's wait started anew";
    step(50ms);
    EXPECT_EQ(shownIdentity(), std::optional<QString>(QStringLiteral("thread:c")));
    step(500ms);
    EXPECT_EQ(shownIdentity(), std::optional<QString>(QStringLiteral("thread:c"))) << "B's switch never comes";
}

// --- leaving ------------------------------------------------------------------------------------

TEST_F(ConversationDrawerTest, LeavingThePendingRowForgetsItButLeavingTheOpenDrawersRowKeepsIt)
{
    pointAt(kConvOnA);
    tabs().hover(ca, true, kConvRowA);
    step(200ms);
    pointAt(QPointF(100, 600));
    tabs().hover(ca, false, kConvRowA);
    EXPECT_FALSE(tabs().requestedConversation());
    EXPECT_FALSE(tabs().highlightedTargetID());
    EXPECT_FALSE(tabs().isShowPending());
    advance(1);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().session()->conversation());

    openOn(cb, kConvOnB, kConvRowB);
    tabs().hover(cb, false, kConvRowB);
    EXPECT_TRUE(drawer().isVisible()) << "a leave never closes a shown drawer";
    EXPECT_EQ(tabs().highlightedTargetID(), std::optional<QString>(QStringLiteral("thread:b")));
    ASSERT_TRUE(tabs().requestedConversation());
    EXPECT_EQ(tabs().requestedConversation()->identity(), QStringLiteral("thread:b"));
}

TEST_F(ConversationDrawerTest, ALeaveOfAnotherRowKeepsTheRequestAndItsHighlight)
{
    pointAt(kConvOnA);
    tabs().hover(ca, true, kConvRowA);
    tabs().hover(cb, false, kConvRowB);
    EXPECT_EQ(tabs().highlightedTargetID(), std::optional<QString>(QStringLiteral("thread:a")));
    ASSERT_TRUE(tabs().requestedConversation());
    EXPECT_EQ(tabs().requestedConversation()->identity(), QStringLiteral("thread:a"));
}

// --- following rows -----------------------------------------------------------------------------

TEST_F(ConversationDrawerTest, AConversationRowSlidingUnderTheRestingPointerIsFollowedAtTheNextTick)
{
    const BrowserTabPreviewTarget tab = convTab(QStringLiteral("1"));
    rows.rows = {{tab.id, tab, kConvRowA, {}}, convRow(cb, kConvRowB)};
    pointAt(kConvOnA);
    tabs().hover(tab, true, kConvRowA);
    advance(0.4);
    measure();
    ASSERT_TRUE(drawer().isVisible());
    service->recordShownDetail(ConversationPreviewDetail{QStringLiteral("ready")}, cc);
    advance(0.1); // a tick with the pointer where it rests
    // The list scrolls: the conversation C now lies under the pointer.
    rows.rows = {{tab.id, tab, kConvRowA.translated(0, -56), {}}, convRow(cc, kConvRowA)};
    advance(0.1);
    EXPECT_FALSE(tabs().requestedTarget());
    ASSERT_TRUE(tabs().requestedConversation());
    EXPECT_EQ(tabs().requestedConversation()->identity(), QStringLiteral("thread:c"));
    EXPECT_EQ(tabs().highlightedTargetID(), std::optional<QString>(QStringLiteral("thread:c")));
    EXPECT_EQ(shownIdentity(), std::optional<QString>(QStringLiteral("thread:c")));
    EXPECT_FALSE(tabs().session()->target());
    EXPECT_TRUE(drawer().isVisible());

    // A replaced list with the tab back under the pointer goes back to the tab.
    rows.rows = {{tab.id, tab, kConvRowA, {}}};
    tabs().refreshAtMouseAfterListReplaced();
    EXPECT_EQ(tabs().highlightedTargetID(), std::optional<QString>(tab.id));
    EXPECT_FALSE(tabs().requestedConversation());
}

// --- closing and activating -----------------------------------------------------------------------

TEST_F(ConversationDrawerTest, HidingThePanelForgetsTheConversationAndEmptiesTheSession)
{
    bodies->hold(QStringLiteral("b"));
    openOn(ca, kConvOnA, kConvRowA);
    pointAt(kConvOnB);
    tabs().hover(cb, true, kConvRowB);
    ASSERT_TRUE(tabs().isSwitchPending());
    tabs().closeWithMainPanel();
    EXPECT_FALSE(tabs().isSwitchPending());
    EXPECT_FALSE(tabs().requestedConversation());
    EXPECT_FALSE(tabs().highlightedTargetID());
    EXPECT_FALSE(tabs().session()->conversation());
    step(200ms);
    EXPECT_FALSE(tabs().session()->conversation()) << "the dropped switch selects nothing";
}

struct ConvActivationCase {
    const char* name;
    ConversationPreview conversation;
    bool showingClosed;
    QStringList calls;
};

class ConversationActivationTest : public ConversationDrawerTest,
                                   public ::testing::WithParamInterface<ConvActivationCase> {};

TEST_P(ConversationActivationTest, ACardClickClosesTheDrawerLeavesTheClosedPageAndOpensItsSubject)
{
    const ConvActivationCase& k = GetParam();
    rows.rows[0] = convRow(k.conversation, kConvRowA);
    openOn(k.conversation, kConvOnA, kConvRowA);
    showingClosed = k.showingClosed;
    tabs().activate(k.conversation);
    EXPECT_EQ(calls, k.calls);
    advance(0.3);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().highlightedTargetID());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversationActivationTest,
    ::testing::Values(
        ConvActivationCase{"Thread", convThread(QStringLiteral("a")), false,
                           {QStringLiteral("leave closed page"), QStringLiteral("open dived a")}},
        ConvActivationCase{"ThreadOnTheClosedPageIsRestoredFirst", convThread(QStringLiteral("a"), ConversationPreviewKind::dsh), true,
                           {QStringLiteral("leave closed page"), QStringLiteral("restore thread:a"), QStringLiteral("open dsh a")}},
        ConvActivationCase{"NoteOnTheClosedPage", convNote(QStringLiteral("Plan")), true,
                           {QStringLiteral("leave closed page"),
                            QStringLiteral("restore notion:6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B"), QStringLiteral("open note Plan")}},
        // A closed tab is reopened; the closed items are left alone.
        ConvActivationCase{"ClosedTabOnTheClosedPage", convClosedTab(QStringLiteral("https://example.com/gone")), true,
                           {QStringLiteral("leave closed page"), QStringLiteral("reopen https://example.com/gone")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversationDrawerTest, ACardTheDrawerNoLongerShowsDoesNothing)
{
    openOn(ca, kConvOnA, kConvRowA);
    tabs().activate(cb);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(drawer().isVisible());
}

} // namespace
} // namespace quaymark::panel_test
