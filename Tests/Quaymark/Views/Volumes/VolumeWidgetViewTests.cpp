#include "Quaymark/Views/Volumes/VolumeViewsFixture.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/DockTiles/DockUtilityHitView.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerWidgetView.hpp"
#include "Views/Volumes/VolumeStackDrawer.hpp"
#include "Views/Volumes/VolumeWidgetView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>

#include <gtest/gtest.h>

// The panel's volume stack: its layers, widths and hover targets, the drawer it opens in drawer
// mode and its fan and fold timing in fan mode, on the test clock.

namespace quaymark {
namespace {

using namespace std::chrono_literals;
using volumeviews::recorded;
using volumeviews::volume;

QList<MountedVolumeInfo> volumes(int count)
{
    QList<MountedVolumeInfo> list;
    for (int i = 0; i < count; ++i)
        list.append(volume(QStringLiteral("v%1").arg(i), true));
    return list;
}

struct LayoutCase {
    const char* name;
    int count;
    int peekCount;
    double peekWidth;
};

class VolumeWidgetLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VolumeWidgetLayoutTable, PeekLayersAndWidthsFollowTheNumberOfVolumes)
{
    const LayoutCase& c = GetParam();
    const VolumeWidgetLayout layout = VolumeWidgetLayout::make(volumes(c.count), 380, 14, 7, 2);
    EXPECT_EQ(layout.peekCount, c.peekCount);
    EXPECT_DOUBLE_EQ(layout.peekWidth, c.peekWidth);
    EXPECT_DOUBLE_EQ(layout.cardWidth, 380);
    EXPECT_DOUBLE_EQ(layout.frontWidth, 380 - c.peekWidth);
    EXPECT_DOUBLE_EQ(layout.cardHeight, VolumeStackDrawer::cardHeight(380 - c.peekWidth, 380, 14));
    EXPECT_EQ(layout.ordered.size(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeWidgetLayoutTable,
                         ::testing::Values(LayoutCase{"Empty", 0, -1, 0}, LayoutCase{"One", 1, 0, 0},
                                           LayoutCase{"Two", 2, 1, 7}, LayoutCase{"Three", 3, 2, 14},
                                           LayoutCase{"Five", 5, 2, 14}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

struct HoverCall {
    QString appID;
    bool hovering;
    QRectF frame;
    std::optional<QString> title;
    QList<HorizontalAppHoverAction> actions;
    bool hasMenu;
};

class VolumeWidget : public volumeviews::VolumeViewsFixture {
protected:
    void SetUp() override
    {
        VolumeViewsFixture::SetUp();
        quaymark::testing::forceReduceMotion(true);
        host = std::make_unique<QWidget>();
        host->resize(500, 700);
    }
    void TearDown() override
    {
        widget = nullptr;
        host.reset();
        quaymark::testing::forceReduceMotion(std::nullopt);
        VolumeViewsFixture::TearDown();
    }

    VolumeWidgetView& make(const QList<MountedVolumeInfo>& list)
    {
        state->applyMountedVolumes(list);
        widget = new VolumeWidgetView(*state, volumeviews::recordingCards(), scheduler, host.get());
        widget->move(10, 600);
        widget->setHoverWindowPreview([this](const RunningAppInfo& app, bool hovering, const QRectF& frame,
                                             const HorizontalAppHoverPresentation& presentation) {
            calls.append({app.id, hovering, frame, presentation.titleProvider ? presentation.titleProvider() : std::nullopt,
                          presentation.actionsProvider ? presentation.actionsProvider() : QList<HorizontalAppHoverAction>(),
                          bool(presentation.menuProvider)});
        });
        host->show();
        widget->show();
        return *widget;
    }
    static void enter(QWidget* target)
    {
        ASSERT_NE(target, nullptr);
        QEnterEvent event(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), target->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(target, &event);
    }
    static void leave(QWidget* target)
    {
        ASSERT_NE(target, nullptr);
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(target, &event);
    }
    QWidget* fanFrame() const
    {
        QWidget* list = widget->fannedList();
        return list ? list->findChild<QWidget*>(QStringLiteral("volumeFannedCards")) : nullptr;
    }

    std::unique_ptr<QWidget> host;
    VolumeWidgetView* widget = nullptr;
    QList<HoverCall> calls;
};

TEST_F(VolumeWidget, OneVolumeHasNoLayersNoStripAndNoStackMark)
{
    VolumeWidgetView& w = make({volume("usb", true)});
    auto* front = recorded(w.frontCard());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->volume.id, QStringLiteral("usb"));
    EXPECT_EQ(front->target, nullptr);
    EXPECT_EQ(w.stackMarkTarget(), nullptr);
    EXPECT_FALSE(w.backLayers()->isVisibleTo(&w));
    EXPECT_FALSE(w.hoverStrip()->isVisibleTo(&w));
    EXPECT_DOUBLE_EQ(front->width, PlayerStackDrawer::panelCardWidth(*state));
}

TEST_F(VolumeWidget, TwoAndThreeVolumesNarrowTheFrontAndWidenTheStripIntoTheTrailingMargin)
{
    for (const auto& [count, peek] : {std::pair{2, 7}, std::pair{3, 14}, std::pair{4, 14}}) {
        VolumeWidgetView& w = make(volumes(count));
        const double cardWidth = PlayerStackDrawer::panelCardWidth(*state);
        auto* front = recorded(w.frontCard());
        ASSERT_NE(front, nullptr) << count;
        EXPECT_DOUBLE_EQ(front->width, cardWidth - peek) << count;
        EXPECT_EQ(front->target, w.stackMarkTarget()) << count << ": the front card carries the stack mark's target";
        EXPECT_NE(w.stackMarkTarget(), nullptr) << count;
        EXPECT_EQ(w.backLayers()->layerCount(), count - 1 > 2 ? 2 : count - 1) << count;
        const QRect strip = w.hoverStrip()->geometry();
        EXPECT_EQ(strip.width(), peek + 10) << count;
        EXPECT_EQ(strip.left(), int(cardWidth) - peek) << count;
        EXPECT_EQ(strip.right() + 1, int(cardWidth) + 10) << count << ": 10 points beyond the stack";
        EXPECT_EQ(w.width(), int(cardWidth) + 10) << count;
        EXPECT_EQ(strip.height(), w.height()) << count;
        delete widget;
    }
}

TEST_F(VolumeWidget, TheFrontCardShowsTheMountedVolumeUsedMostRecently)
{
    VolumeWidgetView& w = make({volume("a", false), volume("b", true), volume("c", true)});
    EXPECT_EQ(recorded(w.frontCard())->volume.id, QStringLiteral("b"));
    state->markVolumeAsRecent(volume("c", true));
    EXPECT_EQ(recorded(w.frontCard())->volume.id, QStringLiteral("c"));
    QStringList order;
    for (const MountedVolumeInfo& v : w.currentLayout().ordered)
        order.append(v.id);
    EXPECT_EQ(order, (QStringList{"c", "b", "a"}));
}

TEST_F(VolumeWidget, DrawerModeHandsThePseudoAppTitleAndEjectAllToTheDrawerAndNeverFans)
{
    setShowsRunningApps(true);
    VolumeWidgetView& w = make({volume("a", true), volume("b", false)});
    ASSERT_TRUE(w.isDrawerMode());
    enter(w.hoverStrip());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].appID, QStringLiteral("quaymark.utility.volumes"));
    EXPECT_TRUE(calls[0].hovering);
    EXPECT_EQ(calls[0].frame, w.hoverStrip()->screenFrame());
    EXPECT_EQ(calls[0].title, std::optional<QString>(QStringLiteral("Volumes")));
    ASSERT_EQ(calls[0].actions.size(), 1);
    EXPECT_EQ(calls[0].actions[0].id, VolumeStackDrawer::ejectAllActionID);
    EXPECT_EQ(calls[0].actions[0].help, QStringLiteral("Eject All"));
    EXPECT_FALSE(calls[0].hasMenu);
    leave(w.hoverStrip());
    enter(w.stackMarkTarget());
    ASSERT_EQ(calls.size(), 3);
    EXPECT_FALSE(calls[1].hovering);
    EXPECT_TRUE(calls[2].hovering);
    EXPECT_EQ(calls[2].frame, w.stackMarkTarget()->screenFrame());
    scheduler.advance(2s);
    EXPECT_FALSE(w.isFanned());
    EXPECT_FALSE(w.hasPendingFanChange());
}

TEST_F(VolumeWidget, FanModeFansAfterAQuarterSecondAndAShorterHoverChangesNothing)
{
    setShowsRunningApps(false);
    VolumeWidgetView& w = make(volumes(3));
    enter(w.hoverStrip());
    scheduler.advance(200ms);
    leave(w.hoverStrip());
    scheduler.advance(1s);
    EXPECT_FALSE(w.isFanned()) << "a hover of 0.2 s";
    EXPECT_TRUE(calls.isEmpty()) << "fan mode never asks for the drawer";

    enter(w.stackMarkTarget());
    scheduler.advance(249ms);
    EXPECT_FALSE(w.isFanned());
    scheduler.advance(1ms);
    ASSERT_TRUE(w.isFanned());
    ASSERT_NE(w.fannedList(), nullptr);
    EXPECT_DOUBLE_EQ(w.stackOpacity(), 0);
    EXPECT_DOUBLE_EQ(w.fannedOpacity(), 1);
}

TEST_F(VolumeWidget, TheFannedListHoldsEveryCardInStackOrderGrowingUpFromTheWidgetsBottom)
{
    setShowsRunningApps(false);
    VolumeWidgetView& w = make({volume("a", false), volume("b", true), volume("c", true), volume("d", true)});
    enter(w.hoverStrip());
    scheduler.advance(250ms);
    ASSERT_TRUE(w.isFanned());
    QStringList ids;
    const double cardWidth = PlayerStackDrawer::panelCardWidth(*state);
    for (QWidget* card : w.fannedCards()) {
        ids.append(recorded(card)->volume.id);
        EXPECT_DOUBLE_EQ(recorded(card)->width, cardWidth);
        EXPECT_EQ(recorded(card)->target, nullptr);
    }
    EXPECT_EQ(ids, (QStringList{"b", "c", "d", "a"}));
    const QRect cards = w.fannedCardsFrame();
    const QPoint widgetBottom = w.mapTo(host.get(), QPoint(0, w.height()));
    EXPECT_EQ(cards.bottom() + 1, widgetBottom.y());
    EXPECT_EQ(cards.left(), widgetBottom.x());
    const int h = int(std::ceil(w.currentLayout().cardHeight * 4 + 3 * 8));
    EXPECT_EQ(cards.height(), h);
    EXPECT_LT(cards.top(), w.mapTo(host.get(), QPoint(0, 0)).y()) << "above the widget";
}

TEST_F(VolumeWidget, MovingFromTheStripIntoTheListKeepsItOpenAndLeavingItFoldsAfterAFifthOfASecond)
{
    setShowsRunningApps(false);
    VolumeWidgetView& w = make(volumes(2));
    enter(w.hoverStrip());
    scheduler.advance(250ms);
    ASSERT_TRUE(w.isFanned());
    // The strip reports the hover ended, then the list that one began.
    leave(w.hoverStrip());
    enter(fanFrame());
    scheduler.advance(1s);
    EXPECT_TRUE(w.isFanned());
    // Out and back within 0.15 s keeps it open.
    leave(fanFrame());
    scheduler.advance(100ms);
    enter(fanFrame());
    scheduler.advance(1s);
    EXPECT_TRUE(w.isFanned());
    leave(fanFrame());
    scheduler.advance(149ms);
    EXPECT_TRUE(w.isFanned());
    scheduler.advance(1ms);
    EXPECT_FALSE(w.isFanned());
    EXPECT_EQ(w.fannedList(), nullptr);
    EXPECT_DOUBLE_EQ(w.stackOpacity(), 1);
}

TEST_F(VolumeWidget, FanningAndFoldingFadeOverAFifthOfASecondWhenMotionIsAllowed)
{
    quaymark::testing::forceReduceMotion(false);
    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return true; });
    setShowsRunningApps(false);
    VolumeWidgetView& w = make(volumes(2));
    enter(w.hoverStrip());
    scheduler.advance(250ms);
    ASSERT_TRUE(w.isFanned());
    scheduler.advance(96ms);
    EXPECT_GT(w.fannedOpacity(), 0.2);
    EXPECT_LT(w.fannedOpacity(), 0.8);
    EXPECT_NEAR(w.stackOpacity(), 1 - w.fannedOpacity(), 1e-9);
    scheduler.advance(200ms);
    EXPECT_DOUBLE_EQ(w.fannedOpacity(), 1);
    leave(fanFrame());
    scheduler.advance(150ms);
    EXPECT_FALSE(w.isFanned());
    ASSERT_NE(w.fannedList(), nullptr) << "fading out";
    scheduler.advance(300ms);
    EXPECT_EQ(w.fannedList(), nullptr);
    EXPECT_DOUBLE_EQ(w.stackOpacity(), 1);
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
}

TEST_F(VolumeWidget, ANewFrontVolumeCrossFadesOnlyWhenMotionIsAllowed)
{
    for (const bool allowed : {false, true}) {
        quaymark::testing::forceReduceMotion(!allowed);
        VolumeWidgetView& w = make({volume("a", true), volume("b", true)});
        state->markVolumeAsRecent(volume("b", true));
        ASSERT_EQ(recorded(w.frontCard())->volume.id, QStringLiteral("b")) << allowed;
        if (!allowed) {
            EXPECT_EQ(w.outgoingFront(), nullptr) << "no fade with reduced motion";
        } else {
            ASSERT_NE(w.outgoingFront(), nullptr);
            EXPECT_EQ(w.outgoingFront()->geometry(), w.frontCard()->geometry());
            scheduler.advance(300ms);
            QCoreApplication::processEvents();
            EXPECT_EQ(w.outgoingFront(), nullptr) << "gone after 0.2 s";
        }
        delete widget;
        widget = nullptr;
        state->markVolumeAsRecent(volume("a", true));
    }
}

TEST_F(VolumeWidget, ReducedMotionFansAtOnce)
{
    quaymark::testing::forceReduceMotion(true);
    setShowsRunningApps(false);
    VolumeWidgetView& w = make(volumes(2));
    enter(w.hoverStrip());
    scheduler.advance(250ms);
    EXPECT_DOUBLE_EQ(w.fannedOpacity(), 1);
    EXPECT_DOUBLE_EQ(w.stackOpacity(), 0);
}

TEST_F(VolumeWidget, LeavingTheScreenCancelsThePendingFanAndFolds)
{
    setShowsRunningApps(false);
    VolumeWidgetView& w = make(volumes(2));
    enter(w.hoverStrip());
    scheduler.advance(250ms);
    ASSERT_TRUE(w.isFanned());
    leave(fanFrame());
    enter(w.hoverStrip());
    w.hide();
    EXPECT_FALSE(w.isFanned());
    EXPECT_FALSE(w.hasPendingFanChange());
    scheduler.advance(1s);
    EXPECT_FALSE(w.isFanned()) << "the cancelled fan never runs";
    w.show();
    EXPECT_FALSE(w.isFanned());
}

TEST_F(VolumeWidget, SwitchingTheLayoutSwitchesWhatTheStripDoes)
{
    setShowsRunningApps(false);
    VolumeWidgetView& w = make(volumes(2));
    enter(w.hoverStrip());
    leave(w.hoverStrip());
    EXPECT_TRUE(calls.isEmpty());
    setShowsRunningApps(true);
    enter(w.hoverStrip());
    EXPECT_EQ(calls.size(), 1);
    scheduler.advance(1s);
    EXPECT_FALSE(w.isFanned());
}

TEST_F(VolumeWidget, AnEmptyListDrawsNoCardAndNoLayers)
{
    VolumeWidgetView& w = make({});
    EXPECT_EQ(w.frontCard(), nullptr);
    EXPECT_FALSE(w.backLayers()->isVisibleTo(&w));
    EXPECT_FALSE(w.hoverStrip()->isVisibleTo(&w));
}

TEST_F(VolumeWidget, AVolumeGoingKeepsTheStackConsistent)
{
    VolumeWidgetView& w = make(volumes(3));
    ASSERT_NE(w.stackMarkTarget(), nullptr);
    state->applyMountedVolumes(volumes(1));
    EXPECT_EQ(w.stackMarkTarget(), nullptr) << "the single card shows no stack mark";
    EXPECT_EQ(recorded(w.frontCard())->target, nullptr);
    EXPECT_FALSE(w.hoverStrip()->isVisibleTo(&w));
    EXPECT_DOUBLE_EQ(recorded(w.frontCard())->width, PlayerStackDrawer::panelCardWidth(*state));
}

} // namespace
} // namespace quaymark
