// The first-use view: its geometry, and the unfold that runs on the shared animator only while
// motion is allowed, finishing once after 1.3 s, never after a fold in between.
#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Finder/Columns/FinderDrawerOnboardingView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using View = FinderDrawerOnboardingView;

QList<FinderDrawerFolder> onboardingFolders(int count)
{
    QList<FinderDrawerFolder> folders;
    for (int i = 0; i < count; ++i) {
        FinderDrawerFolder folder;
        folder.id = QStringLiteral("/f/%1").arg(i);
        folder.name = QStringLiteral("Folder %1").arg(i);
        folder.url = QUrl::fromLocalFile(folder.id);
        folders.append(folder);
    }
    return folders;
}

TEST(FinderDrawerOnboardingGeometry, RowFramesWalkRowsOfThreeWithEightPointGaps)
{
    EXPECT_TRUE(View::rowFrames({}, {}).isEmpty());
    const QList<FinderDrawerFolder> folders = onboardingFolders(4);
    const auto width = [](const FinderDrawerFolder& folder) { return folder.id.endsWith(u'1') ? 200.0 : 180.0; };
    const QList<View::RowFrame> frames = View::rowFrames(folders, width);
    const QList<View::RowFrame> expected = {
        {folders[0], 0, 0, 0, 180}, {folders[1], 1, 0, 188, 200}, {folders[2], 2, 0, 396, 180}, {folders[3], 3, 1, 0, 180}};
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(View::contentWidth(300, frames), 576) << "the widest row's end";
    EXPECT_EQ(View::contentWidth(900, frames), 900);
    EXPECT_EQ(View::contentWidth(300, {}), 300);
}

TEST(FinderDrawerOnboardingGeometry, SizesKeepAtLeastOnePointOnATinyStage)
{
    struct Case {
        const char* what;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"row height from the font", View::sidebarRowHeight(20), 44},
        {"row height at least 42", View::sidebarRowHeight(13), 42},
        {"one row of tiles", View::tileHeight(408, 1), 200},
        {"two rows of tiles", View::tileHeight(408, 2), 200},
        {"three rows show a third partly", View::tileHeight(476, 3), 200},
        {"a tiny stage", View::tileHeight(4, 1), 1},
        {"a tiny stage, many rows", View::tileHeight(4, 5), 1},
        {"strip beside sidebar and arrow", View::stripWidth(400), 212},
        {"a tiny strip", View::stripWidth(100), 1},
        {"fade stop after four rows", View::sidebarFadeStop(42, 400), (42 * 4 + 8) / 400.0},
        {"fade stop at most 0.9", View::sidebarFadeStop(42, 10), 0.9},
        {"fade stop on no height", View::sidebarFadeStop(42, 0), 0.9},
        {"skeleton bar of index 0", View::skeletonBarWidth(0, 156), 106 * 0.84},
        {"skeleton bars repeat every four", View::skeletonBarWidth(5, 156), 106 * 0.68},
        {"skeleton bar at least 8 wide", View::skeletonBarWidth(3, 20), 8 * 0.62},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.value, c.expected) << c.what;
}

TEST(FinderDrawerOnboardingGeometry, HeadersStartInTurnAndTheCardsFadeInLate)
{
    EXPECT_EQ(View::headerProgress(0, 0), 0);
    EXPECT_EQ(View::headerProgress(0, 0.8), 1);
    EXPECT_EQ(View::headerProgress(2, 0.12), 0) << "the third header waits 0.12 s";
    EXPECT_GT(View::headerProgress(2, 0.2), 0);
    EXPECT_EQ(View::headerProgress(9, 0.3), View::headerProgress(5, 0.3)) << "the stagger stops at the sixth";
    EXPECT_EQ(View::headerProgress(5, 1.1), 1) << "the last header arrives by 1.1 s";
    EXPECT_LT(View::headerProgress(5, 1.09), 1);
    EXPECT_EQ(View::cardProgress(0.55), 0);
    EXPECT_EQ(View::cardProgress(0.85), 1);
    EXPECT_GT(View::cardProgress(0.7), 0);
}

class FinderDrawerOnboardingUnfold : public ::testing::Test {
protected:
    void make(bool motionAllowed)
    {
        m_motion = motionAllowed;
        view = std::make_unique<View>(scheduler, [this] { return m_motion; });
        view->resize(560, 480);
    }
    View::Inputs inputs(int folders, bool expanded)
    {
        View::Inputs in;
        in.folders = onboardingFolders(folders);
        in.expanded = expanded;
        in.columnWidth = [](const FinderDrawerFolder&) { return 180.0; };
        in.beginUnfolding = [this] { ++begun; };
        in.finishUnfolding = [this] { ++finished; };
        return in;
    }

    ManualScheduler scheduler;
    std::unique_ptr<View> view;
    int begun = 0;
    int finished = 0;

private:
    bool m_motion = true;
};

TEST_F(FinderDrawerOnboardingUnfold, FoldedItShowsThreeHeadersAndTheButtonAsksToUnfold)
{
    make(true);
    view->setInputs(inputs(0, false));
    EXPECT_FALSE(view->unfoldButton()->isEnabled()) << "nothing to unfold";
    view->setInputs(inputs(4, false));
    ASSERT_TRUE(view->unfoldButton()->isEnabled());
    EXPECT_EQ(view->unfoldButton()->text(), QStringLiteral("Unfold Finder"));
    const std::vector<double> opacities = {view->headerOpacity(0), view->headerOpacity(1), view->headerOpacity(2), view->headerOpacity(3)};
    EXPECT_EQ(opacities, (std::vector<double>{1, 1, 1, 0})) << "the fourth sits transparent at its sidebar place";
    EXPECT_EQ(view->headerFrame(3), QRectF(0, 42 * 3 + 8, 156, 42));
    view->show();
    QTest::mouseClick(view->unfoldButton(), Qt::LeftButton);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(finished, 0) << "the drawer decides; the view waits for expanded";
}

TEST_F(FinderDrawerOnboardingUnfold, WithMotionTheHeadersTravelAndTheDrawerFinishesOnceAfterTheRun)
{
    make(true);
    view->setInputs(inputs(4, false));
    const QRectF folded = view->headerFrame(1);
    view->setInputs(inputs(4, true));
    EXPECT_TRUE(view->isUnfoldRunning());
    const double tile = View::tileHeight(view->stageSize().height(), 2);
    const QRectF grid(188, 0, 180, 52);
    scheduler.advance(std::chrono::milliseconds(400));
    const QRectF midway = view->headerFrame(1);
    EXPECT_GT(midway.x(), folded.x());
    EXPECT_LT(midway.x(), grid.x());
    EXPECT_GT(view->headerOpacity(3), 0) << "the fourth header appears on the way";
    scheduler.advance(std::chrono::milliseconds(800));
    EXPECT_EQ(view->headerFrame(1), grid);
    EXPECT_EQ(view->headerFrame(3), QRectF(0, tile + 8, 180, 52)) << "the fourth leads the second row";
    EXPECT_EQ(finished, 0) << "not before 1.3 s";
    scheduler.advance(std::chrono::milliseconds(120)); // the frame after 1.3 s
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(view->isUnfoldRunning());
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_EQ(finished, 1);
}

TEST_F(FinderDrawerOnboardingUnfold, WithoutMotionTheDrawerFinishesAtOnceInTheGrid)
{
    make(false);
    view->setInputs(inputs(2, false));
    view->setInputs(inputs(2, true));
    EXPECT_EQ(finished, 1) << "no 1.3 s wait";
    EXPECT_EQ(view->headerFrame(1), QRectF(188, 0, 180, 52));
    EXPECT_EQ(scheduler.pendingCount(), 0) << "no frames scheduled";
}

TEST_F(FinderDrawerOnboardingUnfold, FoldingAgainBeforeTheEndCancelsTheRun)
{
    make(true);
    view->setInputs(inputs(3, false));
    view->setInputs(inputs(3, true));
    scheduler.advance(std::chrono::milliseconds(700));
    view->setInputs(inputs(3, false));
    scheduler.advance(std::chrono::seconds(3));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(view->headerFrame(0), QRectF(0, 8, 156, 42)) << "back in the sidebar";
    // Shown already expanded, the run starts at once.
    View fresh(scheduler, [] { return true; });
    fresh.setInputs(inputs(3, true));
    EXPECT_TRUE(fresh.isUnfoldRunning());
}

// The switches the program reads: the configuration's panel animation and the desktop's
// reduce-motion setting (the settings portal's enable-animations).
TEST_F(FinderDrawerOnboardingUnfold, OnTheUsersOwnDesktopTheButtonUnfoldsFilesNotFinder)
{
    QuaymarkDesktopWords::setOwnDesktop(true, QStringLiteral("Example Files"));
    make(true);
    view->setInputs(inputs(4, false));
    const QString text = view->unfoldButton()->text();
    QuaymarkDesktopWords::setOwnDesktop(false);
    EXPECT_EQ(text, QStringLiteral("Unfold Files"));
}

TEST(FinderDrawerOnboardingMotion, TheUnfoldAnimatesOnlyWhenBothSwitchesAllow)
{
    struct Case {
        bool panelAnimation;
        bool reduceMotion;
        bool animates;
    };
    const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    quaymark::testing::forceReduceMotion(std::nullopt);
    for (const Case& c : cases) {
        QuaymarkMotion::setPanelAnimationEnabledProvider([&c] { return c.panelAnimation; });
        QuaymarkMotion::setReduceMotion(c.reduceMotion);
        ManualScheduler scheduler;
        View view(scheduler, [] { return QuaymarkMotion::smallAnimationsAllowed(); });
        int finished = 0;
        View::Inputs in;
        in.folders = onboardingFolders(1);
        in.finishUnfolding = [&] { ++finished; };
        view.setInputs(in);
        in.expanded = true;
        view.setInputs(in);
        EXPECT_EQ(view.isUnfoldRunning(), c.animates) << c.panelAnimation << c.reduceMotion;
        EXPECT_EQ(finished, c.animates ? 0 : 1) << c.panelAnimation << c.reduceMotion;
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
    QuaymarkMotion::setReduceMotion(false);
}

} // namespace
} // namespace quaymark
