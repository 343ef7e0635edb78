#include "Views/Panel/List/PanelListNavigator.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

constexpr int kNavigatorUnlimited = PanelListNavigator::unlimited;

// A navigator over stores in a temporary folder, its own notifications, page transition and scroll
// spy, on the manual timers; saving the mode runs inline.
class PanelListNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    PanelListNavigator& make()
    {
        PanelListNavigator::Environment environment;
        environment.scheduler = &scheduler;
        environment.runtimeStore = &runtime;
        environment.configuration = &configuration;
        environment.notifications = &notifications;
        environment.pageTransition = &transition;
        environment.scrollSpy = &spy;
        environment.background = [](std::function<void()> work) { work(); };
        navigator = std::make_unique<PanelListNavigator>(std::move(environment));
        navigator->setListReplacedHandler([this] { ++listReplacements; });
        QObject::connect(navigator.get(), &PanelListNavigator::renderLimitChanged,
                         [this] { limits.append(navigator->renderLimit()); });
        return *navigator;
    }

    // The limits the list was told to build, frame by frame, until rendering ended.
    QList<int> renderUntilComplete()
    {
        for (int frame = 0; frame < 200 && !navigator->isRenderingComplete(); ++frame)
            scheduler.advance(PanelListNavigator::renderInterval);
        return limits;
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    NotificationCenter notifications;
    PanelPageTransition transition{scheduler};
    PanelListScrollSpy spy;
    std::unique_ptr<PanelListNavigator> navigator;
    int listReplacements = 0;
    QList<int> limits;
};

} // namespace

TEST_F(PanelListNavigatorTest, StartsInTheSavedModeElseTheConfiguredOneElseTime)
{
    struct Case {
        std::optional<QString> runtimeMode;
        std::optional<QString> configuredMode;
        QString expected;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt, "time"},
        {std::nullopt, "app", "app"},
        {"time", "app", "time"},
        {"app", std::nullopt, "app"},
    };
    for (const Case& c : cases) {
        runtime.removeValue(PanelListNavigator::modeKey);
        configuration.updateConfiguration([](QuaymarkConfiguration& d) { d.preferences.remove(PanelListNavigator::modeKey); });
        if (c.runtimeMode)
            runtime.set(*c.runtimeMode, PanelListNavigator::modeKey);
        if (c.configuredMode)
            configuration.set(*c.configuredMode, PanelListNavigator::modeKey);
        EXPECT_EQ(make().mode(), c.expected) << c.runtimeMode.value_or("-").toStdString() << " / "
                                             << c.configuredMode.value_or("-").toStdString();
        EXPECT_EQ(navigator->renderLimit(), kNavigatorUnlimited);
        EXPECT_FALSE(navigator->isShowingClosed());
    }
}

TEST_F(PanelListNavigatorTest, SwitchingModeBuildsTheFirstScreenfulThenStepsEveryFrame)
{
    struct Case {
        QString from;
        QString to;
        int total;
        QList<int> limits; // as announced, the first set by the switch itself
    };
    const QList<Case> cases{
        {"time", "app", 4, {1, 2, 3, 4, kNavigatorUnlimited}},
        {"app", "time", 45, {20, 40, 60, kNavigatorUnlimited}},
        // Nothing beyond the first limit: rendering completes on its first look, without a frame.
        {"app", "time", 20, {20, kNavigatorUnlimited}},
        {"time", "app", 0, {1, kNavigatorUnlimited}},
    };
    for (const Case& c : cases) {
        runtime.set(c.from, PanelListNavigator::modeKey);
        PanelListNavigator& list = make();
        list.setTimeFilterGroupID(QStringLiteral("a:mail"));
        list.switchMode(c.to, c.total);
        EXPECT_EQ(list.mode(), c.to);
        EXPECT_EQ(list.timeFilterGroupID(), std::nullopt);
        EXPECT_EQ(runtime.value(PanelListNavigator::modeKey, QString()), c.to) << "saved for the next start";
        if (c.limits.size() == 2) {
            const Duration before = scheduler.clock().monotonic();
            scheduler.runDue();
            EXPECT_EQ(scheduler.clock().monotonic(), before);
        }
        EXPECT_EQ(renderUntilComplete(), c.limits) << c.to.toStdString() << " of " << c.total;
        limits.clear();
    }
}

TEST_F(PanelListNavigatorTest, SwitchingToTheShownModeChangesNothing)
{
    PanelListNavigator& list = make();
    list.setTimeFilterGroupID(QStringLiteral("w:1"));
    list.switchMode(QStringLiteral("time"), 50);
    scheduler.advance(1s);
    EXPECT_EQ(list.renderLimit(), kNavigatorUnlimited);
    EXPECT_TRUE(limits.isEmpty());
    EXPECT_EQ(list.timeFilterGroupID(), QStringLiteral("w:1"));
    EXPECT_FALSE(runtime.data(PanelListNavigator::modeKey).has_value()) << "nothing saved";
}

TEST_F(PanelListNavigatorTest, ANewPageChangeCancelsTheRenderingOfTheOldOne)
{
    PanelListNavigator& list = make();
    list.switchMode(QStringLiteral("app"), 10);
    scheduler.advance(3 * PanelListNavigator::renderInterval);
    list.switchMode(QStringLiteral("time"), 30);
    EXPECT_EQ(renderUntilComplete(), (QList<int>{1, 2, 3, 4, 20, 40, kNavigatorUnlimited}));
}

TEST_F(PanelListNavigatorTest, TheClosedPageOpensOnlyFromTheNormalTimePage)
{
    runtime.set(QStringLiteral("app"), PanelListNavigator::modeKey);
    PanelListNavigator& list = make();
    list.showClosed(5, 30);
    EXPECT_FALSE(list.isShowingClosed()) << "the app mode has no closed page";
    EXPECT_EQ(list.timelineTotal(), 0);

    list.switchMode(QStringLiteral("time"), 30);
    scheduler.advance(1s);
    list.leaveClosed(true);
    EXPECT_EQ(listReplacements, 0) << "leaving a page not shown changes nothing";

    list.setTimeFilterGroupID(QStringLiteral("a:mail"));
    list.showClosed(45, 30);
    EXPECT_TRUE(list.isShowingClosed());
    EXPECT_EQ(list.timelineTotal(), 30);
    EXPECT_EQ(list.timeFilterGroupID(), QStringLiteral("a:mail")) << "opening keeps the time filter";
    EXPECT_EQ(listReplacements, 1) << "no scroll view: the change and its completion happen at once";
    limits.clear();
    EXPECT_EQ(renderUntilComplete(), (QList<int>{40, 60, kNavigatorUnlimited}));

    list.showClosed(3, 99);
    EXPECT_EQ(list.timelineTotal(), 30) << "already shown: nothing changes";

    list.setClosedFilterID(QStringLiteral("com.apple.Safari"));
    limits.clear();
    list.leaveClosed(true);
    EXPECT_FALSE(list.isShowingClosed());
    EXPECT_EQ(list.closedFilterID(), std::nullopt);
    EXPECT_EQ(list.timeFilterGroupID(), std::nullopt);
    EXPECT_EQ(renderUntilComplete(), (QList<int>{20, 40, kNavigatorUnlimited})) << "back to the 30 rows of the time page";
}

TEST_F(PanelListNavigatorTest, ClosedPageChangesScrollTheListToItsTop)
{
    QList<double> scrolls;
    spy.setScrollHandler([&](double y) {
        scrolls.append(y);
        return y;
    });
    PanelListNavigator& list = make();
    list.showClosed(2, 8);
    list.leaveClosed(false);
    EXPECT_EQ(scrolls, (QList<double>{0, 0}));
}

TEST_F(PanelListNavigatorTest, HidingThePanelLeavesTheClosedPageWithoutAnyTransition)
{
    PanelListNavigator& list = make();
    list.setTimeFilterGroupID(QStringLiteral("a:mail"));
    list.showClosed(60, 10);
    scheduler.advance(PanelListNavigator::renderInterval);
    const int limit = list.renderLimit();
    ASSERT_EQ(limit, 40);
    list.setClosedFilterID(QStringLiteral("com.apple.Safari"));
    const int replacements = listReplacements;

    notifications.post(QStringLiteral("Quaymark.panelDidShow"));
    EXPECT_TRUE(list.isShowingClosed());
    notifications.post(QStringLiteral("Quaymark.panelDidHide"));
    EXPECT_FALSE(list.isShowingClosed());
    EXPECT_EQ(list.closedFilterID(), std::nullopt);
    EXPECT_EQ(list.timeFilterGroupID(), QStringLiteral("a:mail"));
    EXPECT_EQ(list.renderLimit(), limit);
    EXPECT_EQ(listReplacements, replacements);
}

TEST_F(PanelListNavigatorTest, TheClosedPulseRisesByOneAPulse)
{
    PanelListNavigator& list = make();
    int pulses = 0;
    QObject::connect(&list, &PanelListNavigator::closedPulseChanged, [&] { ++pulses; });
    EXPECT_EQ(list.closedPulse(), 0);
    list.raiseClosedPulse();
    list.raiseClosedPulse();
    EXPECT_EQ(list.closedPulse(), 2);
    EXPECT_EQ(pulses, 2);
}

// The page changes of the navigator slide through the real transition: the list in a scroll view
// in a window, the transition stamping its starts on a clock of its own so that a slide can be
// left standing (its frames not run) past the re-entry guard.
TEST_F(PanelListNavigatorTest, APageChangeWithinTheGuardSwapsAtOnceAndOneAfterItFinishesTheOldSlideFirst)
{
    QWidget window;
    window.resize(300, 400);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(window.rect());
    scroll->setWidgetResizable(true);
    auto* document = new QWidget;
    auto* rows = new QVBoxLayout(document);
    for (int i = 0; i < 30; ++i)
        rows->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
    scroll->setWidget(document);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ManualClock stamps;
    PanelPageTransition sliding(scheduler, &stamps);
    sliding.setScrollView(scroll);
    PanelListNavigator::Environment environment;
    environment.scheduler = &scheduler;
    environment.runtimeStore = &runtime;
    environment.configuration = &configuration;
    environment.notifications = &notifications;
    environment.pageTransition = &sliding;
    environment.scrollSpy = &spy;
    PanelListNavigator list(std::move(environment));
    int replaced = 0;
    list.setListReplacedHandler([&] { ++replaced; });

    list.showClosed(12, 30);
    EXPECT_TRUE(list.isShowingClosed());
    ASSERT_NE(sliding.overlay(), nullptr) << "the old page covers the list";
    EXPECT_EQ(sliding.hiddenClip(), scroll->viewport());
    EXPECT_EQ(replaced, 0);

    stamps.advance(1200ms);
    list.leaveClosed(false);
    EXPECT_FALSE(list.isShowingClosed()) << "swapped at once";
    EXPECT_EQ(replaced, 0) << "no slide of its own, and the running one goes on";
    EXPECT_EQ(sliding.generation(), 1u);

    stamps.advance(400ms);
    list.showClosed(12, 30);
    EXPECT_EQ(replaced, 1) << "the old slide finished first";
    EXPECT_EQ(sliding.generation(), 2u) << "then a new one started";
    ASSERT_NE(sliding.overlay(), nullptr);

    scheduler.advance(1s);
    EXPECT_EQ(sliding.overlay(), nullptr);
    EXPECT_EQ(sliding.hiddenClip(), nullptr);
    EXPECT_EQ(scroll->viewport()->graphicsEffect(), nullptr) << "the list shows again";
    EXPECT_EQ(replaced, 2);
}
