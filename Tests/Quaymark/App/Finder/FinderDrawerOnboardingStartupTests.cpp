// The first-use view as a new user meets it on the demo desktop: "Unfold Finder" asks the
// permission flow, then the folder headers travel from the sidebar list into the grid on the
// program's clock, and after the 1.3-second run the drawer shows its real columns.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"

#include "Views/Finder/Columns/FinderDrawerOnboardingView.hpp"
#include "Views/Finder/Columns/FinderDrawerResizableColumn.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderDrawerOnboardingStartupTest : public FinderDrawerStartupFixture {
protected:
    void prepareHome() override { ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents"))); }
};

TEST_F(FinderDrawerOnboardingStartupTest, UnfoldAnimatesIntoColumns)
{
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    showFiles();
    ASSERT_TRUE(finder.isVisible());
    auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(view, nullptr);
    FinderDrawerOnboardingView* onboarding = view->onboardingView();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(onboarding->isVisible()) << "a new user sees the first-use view";
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_EQ(view->placeNames(), QStringList({homeName, QStringLiteral("Documents")}));
    EXPECT_EQ(view->unfoldButton()->text(), QStringLiteral("Unfold Finder"));
    const QRectF folded = onboarding->headerFrame(1);
    EXPECT_EQ(folded.x(), 0) << "the second folder is a sidebar row";

    QTest::mouseClick(view->unfoldButton(), Qt::LeftButton);
    settle();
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
