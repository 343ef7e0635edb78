#include "Views/Panel/PanelSwipeMonitor.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;

namespace {

// A wheel event as the window system hands it to a window: at `position` in the window.
void sendSwipeWheel(QWidget* top, QPoint position, QPoint pixels, Qt::ScrollPhase phase, bool inverted = false)
{
    QWheelEvent wheel(QPointF(position), QPointF(top->mapToGlobal(position)), pixels, pixels, Qt::NoButton,
                      Qt::NoModifier, phase, inverted);
    QCoreApplication::sendEvent(top->windowHandle(), &wheel);
}

// Two fingers moving sideways by dx over the middle of the monitor's visible part, in three steps,
// and lifting.
void swipeOver(PanelSwipeMonitor* monitor, int dx, bool inverted = false)
{
    QWidget* top = monitor->window();
    const QPoint at = monitor->mapTo(top, monitor->visibleRect().center().toPoint());
    sendSwipeWheel(top, at, {}, Qt::ScrollBegin, inverted);
    for (int i = 0; i < 3; ++i)
        sendSwipeWheel(top, at, QPoint(dx / 3, 1), Qt::ScrollUpdate, inverted);
    sendSwipeWheel(top, at, {}, Qt::ScrollEnd, inverted);
}

// Counts the wheel events that reach a widget.
class SwipeWheelCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
};

// A list of 600 points in a 300-point scroll view, the monitor behind it, in a shown window.
class PanelSwipeMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 400);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 100, 0, 0);
        scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list = new QWidget;
        list->setFixedSize(300, 600);
        scroll->setWidget(list);
        column->addWidget(scroll);
        monitor = new PanelSwipeMonitor(list, clock);
        monitor->setOnSwipe([this](bool towardNext) { swipes << towardNext; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    ManualClock clock;
    QWidget window;
    QScrollArea* scroll = nullptr;
    QWidget* list = nullptr;
    PanelSwipeMonitor* monitor = nullptr;
    QList<bool> swipes;
};

} // namespace

TEST_F(PanelSwipeMonitorTest, ReportsASwipeOverTheListAndLeavesTheEventsToIt)
{
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(monitor->geometry(), list->rect()) << "it lies behind the whole list";
    EXPECT_EQ(monitor->visibleRect(), QRectF(0, 0, 300, 300)) << "the part the scroll view shows";
    SwipeWheelCounter counter;
    list->installEventFilter(&counter);

    swipeOver(monitor, 90);
    swipeOver(monitor, -90, true);
    swipeOver(monitor, 90, true);
    EXPECT_EQ(swipes, (QList<bool>{true, true, false}));
    EXPECT_GE(counter.count, 15) << "every event still reaches the list";
}

TEST_F(PanelSwipeMonitorTest, IgnoresGesturesOfOtherWindowsAndOutsideTheVisiblePart)
{
    QWidget other;
    other.resize(300, 400);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QPoint centre(150, 250);
    sendSwipeWheel(&other, centre, {}, Qt::ScrollBegin);
    sendSwipeWheel(&other, centre, QPoint(90, 0), Qt::ScrollUpdate);
    EXPECT_TRUE(swipes.isEmpty()) << "another window";

    // Begun above the list (the window's top margin), crossing into it.
    const QPoint above(150, 50);
    sendSwipeWheel(&window, above, {}, Qt::ScrollBegin);
    sendSwipeWheel(&window, QPoint(150, 200), QPoint(90, 0), Qt::ScrollUpdate);
    sendSwipeWheel(&window, QPoint(150, 200), {}, Qt::ScrollEnd);
    // A plain mouse wheel, and inertia after the fingers lifted.
    sendSwipeWheel(&window, QPoint(150, 200), QPoint(120, 0), Qt::NoScrollPhase);
    sendSwipeWheel(&window, QPoint(150, 200), QPoint(120, 0), Qt::ScrollMomentum);
    EXPECT_TRUE(swipes.isEmpty());

    // A widget that has not scrolled into view is not a place to begin either.
    scroll->ensureVisible(0, 0);
    QWidget* top = &window;
    const QPoint belowFold = list->mapTo(top, QPoint(150, 450));
    sendSwipeWheel(top, belowFold, {}, Qt::ScrollBegin);
    sendSwipeWheel(top, QPoint(150, 200), QPoint(90, 0), Qt::ScrollUpdate);
    EXPECT_TRUE(swipes.isEmpty());
}

TEST_F(PanelSwipeMonitorTest, LeavingTheWindowRemovesTheWatchAndComingBackInstallsANewOne)
{
    monitor->setParent(nullptr);
    EXPECT_FALSE(monitor->isMonitoring());
    monitor->setParent(list);
    monitor->show();
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(monitor->geometry(), list->rect());
    swipeOver(monitor, 90);
    EXPECT_EQ(swipes, QList<bool>{true});
}

namespace {

// The panel's list with the shared navigator, page transition and scroll spy on the central
// state's manual timers; two applications listed.
class PanelSwipePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&window, store.get());
        state.apps = {makeApp(QStringLiteral("com.apple.finder"), QStringLiteral("Finder"), 1,
                              {makeWindow(11, 1, QStringLiteral("Documents"))}),
                      makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 2,
                              {makeWindow(21, 2, QStringLiteral("Start"))})};
        PanelListNavigator::Environment environment;
        environment.scheduler = &state.timers;
        environment.runtimeStore = &runtime;
        environment.configuration = store.get();
        environment.notifications = &notifications;
        environment.pageTransition = &transition;
        environment.scrollSpy = &spy;
        environment.background = [](std::function<void()> work) { work(); };
        navigator = std::make_unique<PanelListNavigator>(std::move(environment));
        transition.setPageCompleteProbe([this] { return navigator->isRenderingComplete(); });
        PanelListScrollSpy::installShared(&spy);
        PanelPageTransition::installShared(&transition);
        PanelListNavigator::installShared(navigator.get());

        window.resize(320, 700);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new PanelView(&state, false, &window);
        column->addWidget(panel);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        delete panel;
        PanelListNavigator::installShared(nullptr);
        PanelPageTransition::installShared(nullptr);
        PanelListScrollSpy::installShared(nullptr);
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        state.timers.advance(by);
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    NotificationCenter notifications;
    RecordingRunningAppsState state;
    PanelPageTransition transition{state.timers};
    PanelListScrollSpy spy;
    std::unique_ptr<PanelListNavigator> navigator;
    QWidget window;
    PanelView* panel = nullptr;
};

} // namespace

TEST_F(PanelSwipePageTest, ASwipeSlidesToTheOtherModeAndSwipesDuringTheSlideAreDropped)
{
    RunningAppsView* view = panel->verticalListView();
    ASSERT_NE(view, nullptr);
    PanelSwipeMonitor* monitor = view->swipeMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(transition.scrollView(), panel->listSection()) << "the panel handed its list over";
    EXPECT_EQ(navigator->mode(), QStringLiteral("time"));
    EXPECT_EQ(view->verticalList()->rowIDs().size(), 2);

    swipeOver(monitor, 90);
    EXPECT_EQ(navigator->mode(), QStringLiteral("app"));
    EXPECT_EQ(runtime.value(PanelListNavigator::modeKey, QString()), QStringLiteral("app"));
    ASSERT_TRUE(transition.isActive()) << "the old page covers the list";
    EXPECT_EQ(view->verticalList()->rowIDs().size(), 1) << "the app mode starts with one application";

    // Another gesture a moment later, while the pages slide, is dropped.
    settle(200ms);
    EXPECT_TRUE(transition.isActive());
    EXPECT_TRUE(navigator->isRenderingComplete());
    EXPECT_EQ(view->verticalList()->rowIDs().size(), 2);
    swipeOver(view->swipeMonitor(), -90); // the monitor behind the page shown now
    EXPECT_EQ(navigator->mode(), QStringLiteral("app"));

    settle(300ms);
    EXPECT_FALSE(transition.isActive());
    EXPECT_EQ(panel->listSection()->viewport()->graphicsEffect(), nullptr);

    // The slide is over: the next swipe turns back.
    swipeOver(view->swipeMonitor(), -90); // the monitor behind the page shown now
    EXPECT_EQ(navigator->mode(), QStringLiteral("time"));
    ASSERT_TRUE(transition.isActive());
    ASSERT_NE(transition.overlay(), nullptr);
    settle(40ms);
    ASSERT_EQ(transition.overlay()->layers().size(), 2);
    EXPECT_LT(transition.overlay()->layers()[1].offset.x(), 0) << "toward the previous page: the new one comes from the left";
    settle(400ms);
    EXPECT_FALSE(transition.isActive());
}
