#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

class HoverActionBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& bar = ApplicationDrawerHoverActionWindowService::shared();
        bar.setScheduler(&scheduler);
        bar.setActiveHandler([this](bool active, bool protect) { activity.append({active, protect}); });
        for (auto* view : {&first, &second}) {
            view->resize(200, 100);
            view->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    }
    void TearDown() override
    {
        auto& bar = ApplicationDrawerHoverActionWindowService::shared();
        bar.hide(false);
        bar.setScheduler(nullptr);
        bar.setActiveHandler({});
    }
    QList<ApplicationDrawerHoverAction> actions(int* runs = nullptr)
    {
        return {{QStringLiteral("reveal"), QStringLiteral("folder"), QStringLiteral("Show in Files"), false, [runs] {
                     if (runs)
                         ++*runs;
                 }},
                {QStringLiteral("quit"), QStringLiteral("xmark"), QStringLiteral("Quit"), true, {}}};
    }

    ManualScheduler scheduler;
    QWidget first;
    QWidget second;
    QList<std::pair<bool, bool>> activity;
};

TEST_F(HoverActionBarTest, ShowsAboveTheAnchorAndRunsTheActionOfAButton)
{
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();
    int runs = 0;
    bar.show(actions(&runs), &first, QRectF(50, 60, 48, 48));
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.visibleAnchorView(), &first);
    EXPECT_EQ(bar.visibleActionIDs(), (QStringList{QStringLiteral("reveal"), QStringLiteral("quit")}));
    EXPECT_EQ(activity, (QList<std::pair<bool, bool>>{{true, true}}));
    const QRect frame = bar.window()->geometry();
    const QPoint anchorTop = first.mapToGlobal(QPoint(74, 60));
    EXPECT_LE(frame.bottom(), anchorTop.y() - 1) << "above the icon";
    EXPECT_NEAR(frame.center().x(), anchorTop.x(), 1.5) << "centred on it";
    auto* button = bar.window()->findChild<QToolButton*>(QStringLiteral("reveal"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(HoverActionBarTest, OnlyTheAnchorsOwnViewSchedulesTheHideAndAShowCancelsIt)
{
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();
    bar.show(actions(), &first, QRectF(0, 0, 48, 48));
    bar.scheduleHide(&second, 0.18);
    EXPECT_FALSE(bar.isHidePending()) << "another grid may not hide it";
    bar.scheduleHide(&first, 0.18);
    EXPECT_TRUE(bar.isHidePending());
    bar.show(actions(), &second, QRectF(0, 0, 48, 48)); // the pointer reached the next grid in time
    EXPECT_FALSE(bar.isHidePending());
    scheduler.advance(seconds(1));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.visibleAnchorView(), &second);
    bar.scheduleHide(&second, 0.18);
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(activity.back(), std::make_pair(false, true)) << "a delayed hide protects the drawer briefly";
}

TEST_F(HoverActionBarTest, NoActionsOrNoVisibleWindowHidesTheBar)
{
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();
    bar.show(actions(), &first, QRectF(0, 0, 48, 48));
    bar.show({}, &first, QRectF(0, 0, 48, 48));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(activity.back(), std::make_pair(false, true));
    QWidget hidden;
    bar.show(actions(), &hidden, QRectF(0, 0, 48, 48));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.visibleAnchorView(), nullptr);
    const int before = int(activity.size());
    bar.hide(false);
    EXPECT_EQ(activity.size(), before) << "hiding a bar that is not up tells nobody";
}

TEST(HoverActionBarPlacement, StaysInsideTheVisibleAreaWithItsMargin)
{
    const QRectF screen(0, 0, 800, 600);
    const QSizeF size(60, 32);
    EXPECT_EQ(ApplicationDrawerHoverActionWindowService::placement(size, QRectF(100, 100, 48, 48), screen), QRectF(94, 64, 60, 32));
    EXPECT_EQ(ApplicationDrawerHoverActionWindowService::placement(size, QRectF(0, 100, 48, 48), screen).left(), 8);
    EXPECT_EQ(ApplicationDrawerHoverActionWindowService::placement(size, QRectF(780, 100, 20, 48), screen).right(), 792);
    EXPECT_EQ(ApplicationDrawerHoverActionWindowService::placement(size, QRectF(100, 10, 48, 48), screen).top(), 8);
}

} // namespace
