#include "Services/TabPreviews/BrowserTabPreviewDrawerModels.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace quaymark {
namespace tab_preview_drawer_model_tests {

TEST(BrowserTabPreviewDrawerPlacementModelTest, ContentHeightIsRoundedUpAndPublishedOnlyOnChange)
{
    BrowserTabPreviewDrawerPlacementModel model;
    QSignalSpy changes(&model, &BrowserTabPreviewDrawerPlacementModel::contentHeightChanged);
    model.updateContentHeight(120.2);
    EXPECT_EQ(model.contentHeight(), 121.0);
    model.updateContentHeight(120.9);
    EXPECT_EQ(changes.count(), 1);
    for (const std::optional<double> cleared : {std::optional<double>(), std::optional(std::numeric_limits<double>::infinity()),
                                                std::optional(0.0), std::optional(-3.0), std::optional(std::nan(""))}) {
        model.updateContentHeight(cleared);
        EXPECT_FALSE(model.contentHeight());
    }
    EXPECT_EQ(changes.count(), 2);
}

TEST(BrowserTabPreviewDrawerPlacementModelTest, AHoverStartsANewMeasurementAtTheRow)
{
    BrowserTabPreviewDrawerPlacementModel model;
    model.updateContentHeight(300);
    model.beginHover(QRectF(10, 20, 200, 30));
    EXPECT_FALSE(model.contentHeight());
    EXPECT_EQ(model.measurementGeneration(), 1);
    EXPECT_EQ(model.transitTabFrame, QRectF(10, 20, 200, 30));
}

struct TransitCase {
    const char* name;
    QPointF mouse;
    double drawerLeft;
    bool protects;
};

class TransitCorridorTest : public ::testing::TestWithParam<TransitCase> {};

// The row at x 100...300, y 500...530 (top-left origin); the corridor reaches 12 points beyond the
// row's band and across the gap to the drawer, on whichever side it is.
TEST_P(TransitCorridorTest, ProtectsThePathFromTheRowToTheDrawer)
{
    const TransitCase& c = GetParam();
    BrowserTabPreviewDrawerPlacementModel model;
    model.setTabFrame(QRectF(100, 500, 200, 30));
    const QRectF drawer(c.drawerLeft, 100, 400, 700);
    EXPECT_EQ(model.protectsTransit(c.mouse, drawer), c.protects);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TransitCorridorTest,
    ::testing::Values(TransitCase{"InTheCorridorNotTheGrownRow", {320, 515}, 320, true},
                      TransitCase{"BelowTheCorridor", {320, 545}, 320, false},
                      TransitCase{"InTheGrownRow", {95, 530}, 320, true},
                      TransitCase{"CorridorTopEdgeIncluded", {320, 488}, 320, true},
                      TransitCase{"CorridorRightEdgeExcluded", {332, 515}, 320, false},
                      TransitCase{"CorridorBottomEdgeExcluded", {320, 542}, 320, false},
                      TransitCase{"BeyondTheDrawersEdge", {333, 515}, 320, false},
                      TransitCase{"DrawerOnTheLeftFromItsEdge", {28, 515}, 40, true},
                      TransitCase{"DrawerOnTheLeftPastItsEdge", {27.9, 515}, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTabPreviewDrawerPlacementModelTest, WithoutARowNothingIsProtectedAndTheTransitFrameComesFirst)
{
    BrowserTabPreviewDrawerPlacementModel model;
    EXPECT_FALSE(model.protectsTransit({100, 100}, QRectF(0, 0, 1000, 1000)));
    model.setTabFrame(QRectF(100, 500, 200, 30));
    model.transitTabFrame = QRectF(100, 100, 200, 30);
    EXPECT_TRUE(model.protectsTransit({150, 110}, QRectF(320, 0, 400, 800)));
    EXPECT_FALSE(model.protectsTransit({150, 515}, QRectF(320, 0, 400, 800)));
}

TEST(BrowserTabPreviewActionFeedbackModelTest, FeedbackStaysForOnePointFourSecondsAfterTheLastShow)
{
    ManualScheduler scheduler;
    BrowserTabPreviewActionFeedbackModel model(scheduler);
    const BrowserTabPreviewActionFeedback reloadFailed{BrowserTabPreviewDrawerAction::reload};
    const BrowserTabPreviewActionFeedback moreFailed{BrowserTabPreviewDrawerAction::more};
    model.show(reloadFailed);
    scheduler.advance(Duration(1000));
    model.show(moreFailed);
    scheduler.advance(Duration(1399));
    EXPECT_EQ(model.value(), moreFailed);
    scheduler.advance(Duration(1));
    EXPECT_FALSE(model.value());
}

TEST(BrowserTabPreviewActionFeedbackModelTest, ClearCancelsThePendingClearAndTheCopiedFlag)
{
    ManualScheduler scheduler;
    BrowserTabPreviewActionFeedbackModel model(scheduler);
    model.show({BrowserTabPreviewDrawerAction::copyTitleAndLink});
    model.setCopied(true);
    EXPECT_FALSE(model.value());
    EXPECT_TRUE(model.isCopied());
    model.show({BrowserTabPreviewDrawerAction::reload});
    model.clear();
    EXPECT_FALSE(model.value());
    EXPECT_FALSE(model.isCopied());
    // A feedback shown after the clear is not cut short by the old task.
    scheduler.advance(Duration(700));
    model.show({BrowserTabPreviewDrawerAction::more});
    scheduler.advance(Duration(1000));
    EXPECT_TRUE(model.value());
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

} // namespace tab_preview_drawer_model_tests
} // namespace quaymark
