// The first-use view as a new user meets it on the demo desktop: "Unfold Finder", clicked through
// XTest where the server shows it, asks the permission flow, then the folder headers travel from
// the sidebar list into the grid on the program's clock, and after the 1.3-second run the drawer
// shows its real columns (FinderDrawerOnboardingOnX11 under Xvfb; skipped elsewhere).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Views/Finder/Columns/FinderDrawerOnboardingView.hpp"
#include "Views/Finder/Columns/FinderDrawerResizableColumn.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderDrawerOnboardingOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override { ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents"))); }
};

TEST_F(FinderDrawerOnboardingOnX11, UnfoldAnimatesIntoColumns)
{
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    FinderDrawerViewWidget* view = showFilesAndEnter();
    ASSERT_TRUE(finder.isVisible());
    ASSERT_NE(view, nullptr);
    FinderDrawerOnboardingView* onboarding = view->onboardingView();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(onboarding->isVisible()) << "a new user sees the first-use view";
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_EQ(view->placeNames(), QStringList({homeName, QStringLiteral("Documents")}));
    EXPECT_EQ(view->unfoldButton()->text(), QStringLiteral("Unfold Finder"));
    const QRectF folded = onboarding->headerFrame(1);
    EXPECT_EQ(folded.x(), 0) << "the second folder is a sidebar row";

    // The hand's steps leave the program's clock alone from here: the case moves it.
    ASSERT_TRUE(moveTo(view->unfoldButton(), view->unfoldButton()->rect().center()));
    stepTime = std::chrono::milliseconds(0);
    ASSERT_TRUE(click(view->unfoldButton())) << "the click reached the unfold button";
    EXPECT_TRUE(view->state().isUnfolding);
    EXPECT_TRUE(view->state().foldersAreTiled.value());
    EXPECT_TRUE(finder.widthState.usesTiledLayout);
    EXPECT_TRUE(finder.keepsOpenForUserActionOrFocusedResize()) << "the drawer is held open while it unfolds";
    ASSERT_TRUE(onboarding->isUnfoldRunning()) << "motion is allowed: the unfold animates";
    EXPECT_TRUE(view->columnTitles().isEmpty());

    scheduler.advance(std::chrono::milliseconds(400));
    QCoreApplication::processEvents();
    const QRectF midway = onboarding->headerFrame(1);
    EXPECT_GT(midway.x(), folded.x());
    EXPECT_LT(midway.x(), onboarding->inputs().columnWidth({}) + 8) << "on its way to the second column";
    EXPECT_EQ(view->state().presentation(), FinderDrawerView::Presentation::folded) << "still the first-use view";

    scheduler.advance(std::chrono::milliseconds(1000));
    settle();
    EXPECT_FALSE(view->state().isUnfolding);
    EXPECT_EQ(view->state().presentation(), FinderDrawerView::Presentation::browsing);
    EXPECT_EQ(view->columnTitles(), QStringList({homeName, QStringLiteral("Documents")}));
    EXPECT_EQ(view->findChildren<FinderDrawerResizableColumn*>().size(), 2) << "each column has its width handle";
}

} // namespace
} // namespace quaymark
