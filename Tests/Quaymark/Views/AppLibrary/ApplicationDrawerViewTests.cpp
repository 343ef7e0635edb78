// The drawer's view over seams alone (no library): its store search, its failures, the narrow
// layout, pinned links and the running toggle.
#include "Quaymark/Views/AppLibrary/ApplicationDrawerSectionGridFakes.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningOverview.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class ApplicationDrawerViewTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    NotificationCenter notifications;
    QList<QPair<QString, QString>> alerts;
    int closes = 0;
    int beeps = 0;
    std::function<void(bool)> storeDone;
    QString storeQuery;

    void SetUp() override { quaymark::testing::forceReduceMotion(true); }
    void TearDown() override { quaymark::testing::forceReduceMotion(std::nullopt); }

    ApplicationDrawerViewEnvironment environment()
    {
        ApplicationDrawerViewEnvironment made;
        made.scheduler = &scheduler;
        made.notifications = &notifications;
        made.makeGrid = [](QWidget* parent) { return std::make_unique<PaintedSectionGrid>(parent); };
        made.showAlert = [this](const QString& title, const QString& message) { alerts.append({title, message}); };
        made.closeDrawerAndPanel = [this] { ++closes; };
        made.beep = [this] { ++beeps; };
        return made;
    }
    static void type(ApplicationDrawerView& view, const QString& text)
    {
        QTest::keyClicks(view.searchField(), text);
        QCoreApplication::processEvents();
    }
};

TEST_F(ApplicationDrawerViewTest, AStoreSearchThatDoesNotStartShowsOneAlertAndKeepsTheDrawer)
{
    ApplicationDrawerViewEnvironment made = environment();
    made.storeSearchAvailable = [] { return true; };
    made.openStoreSearch = [this](const QString& query, std::function<void(bool)> done) {
        storeQuery = query;
        storeDone = std::move(done);
    };
    ApplicationDrawerView view(std::move(made));
    view.resize(400, 600);
    view.show();
    type(view, QStringLiteral("  zz top "));
    ASSERT_EQ(view.content(), ApplicationDrawerView::Content::empty);
    EXPECT_EQ(view.emptyLabel()->text(), QStringLiteral("No Matching Apps"));
    ASSERT_TRUE(view.storeSearchButton()->isVisibleTo(&view));
    EXPECT_EQ(view.storeSearchButton()->toolTip(), QStringLiteral("Search the App Store for “zz top”"));
    QTest::mouseClick(view.storeSearchButton(), Qt::LeftButton);
    EXPECT_EQ(storeQuery, QStringLiteral("zz top")) << "the trimmed query";
    ASSERT_TRUE(storeDone);
    storeDone(false);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().first, QStringLiteral("App Store Didn't Open"));
    EXPECT_TRUE(alerts.first().second.contains(QStringLiteral("“zz top”")));
    EXPECT_EQ(closes, 0) << "the drawer stays open";

    QTest::mouseClick(view.storeSearchButton(), Qt::LeftButton);
    storeDone(true);
    EXPECT_EQ(closes, 1) << "a started search closes the drawer with the panel";
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(ApplicationDrawerViewTest, TheStoreRowNamesTheDesktopsSoftwareCentre)
{
    const struct {
        QString store;
        QString text;
        QString tip;
    } cases[] = {
        {QStringLiteral("GNOME Software"), QStringLiteral("Find It in GNOME Software"), QStringLiteral("Search GNOME Software for “vim”")},
        {QStringLiteral("Discover"), QStringLiteral("Find It in Discover"), QStringLiteral("Search Discover for “vim”")},
        {QString(), QStringLiteral("Find It on the App Store"), QStringLiteral("Search the App Store for “vim”")},
    };
    for (const auto& c : cases) {
        ApplicationDrawerViewEnvironment made = environment();
        made.storeSearchAvailable = [] { return true; };
        made.storeName = [store = c.store] { return store; };
        ApplicationDrawerView view(std::move(made));
        view.resize(400, 600);
        view.show();
        type(view, QStringLiteral("vim"));
        ASSERT_TRUE(view.storeSearchButton()->isVisibleTo(&view)) << qPrintable(c.store);
        EXPECT_EQ(view.storeSearchButton()->text(), c.text);
        EXPECT_EQ(view.storeSearchButton()->toolTip(), c.tip);
    }
}

TEST_F(ApplicationDrawerViewTest, WithoutAStoreTheRowIsHiddenAndWithoutASearchTheEmptyStateSaysSo)
{
    ApplicationDrawerViewEnvironment made = environment();
    made.storeSearchAvailable = [] { return false; };
    ApplicationDrawerView view(std::move(made));
    view.resize(400, 600);
    view.show();
    type(view, QStringLiteral("nothing"));
    ASSERT_EQ(view.content(), ApplicationDrawerView::Content::empty);
    EXPECT_FALSE(view.storeSearchButton()->isVisibleTo(&view));

    // Running mode with nothing running: the running section is empty, so the empty state shows.
    view.searchField()->clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.content(), ApplicationDrawerView::Content::list) << "the empty pinned section is a list";
    QTest::mouseClick(view.runningToggle(), Qt::LeftButton);
    EXPECT_EQ(view.content(), ApplicationDrawerView::Content::empty);
    EXPECT_EQ(view.emptyLabel()->text(), QStringLiteral("No Apps Found"));
    EXPECT_EQ(view.runningToggle()->text(), QStringLiteral("Running 0"));
    EXPECT_EQ(view.runningToggle()->focusPolicy(), Qt::NoFocus);
}

TEST_F(ApplicationDrawerViewTest, ANarrowDrawerLaysOutOneColumnInsideItsContentWidth)
{
    ApplicationDrawerView view(environment());
    view.show();
    for (const int width : {100, 148, 60, 500}) {
        view.resize(width, 600);
        QCoreApplication::processEvents();
        const double content = std::max(width - 28.0, 1.0);
        EXPECT_LE(view.value().gridWidth, content) << width;
        EXPECT_LE(view.value().iconSize, view.value().itemWidth) << width;
        EXPECT_GE(view.value().columnCount, 1);
    }
    view.resize(100, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.value().columnCount, 1);
    EXPECT_EQ(view.value().itemWidth, 72);
}

TEST_F(ApplicationDrawerViewTest, PinnedLinksShowInTheirSectionAndInTheSearchAndTheRunningToggleCounts)
{
    ShortcutItem link = ShortcutItem::empty();
    link.title = QStringLiteral("Quarterly Docs");
    link.value = QStringLiteral("https://docs.example/");
    LaunchpadAppInfo runningApp;
    runningApp.id = QStringLiteral("runtime:bundle:org.example.daemon");
    runningApp.name = QStringLiteral("Daemon");
    ApplicationDrawerViewEnvironment made = environment();
    made.uncommonLinks = [link] { return QList<ShortcutItem>{link}; };
    made.runtime = [runningApp](const QList<LaunchpadAppInfo>&) {
        ApplicationDrawerRuntimeItem item;
        item.app = runningApp;
        ApplicationDrawerRuntimeState state;
        state.items = {item};
        state.overview = ApplicationDrawerRunningOverview::makeRunningOverview(state.items);
        return state;
    };
    bool opened = false;
    made.open = [&](const LaunchpadAppInfo&, std::function<void(bool)> done) {
        opened = true;
        done(false);
    };
    ApplicationDrawerView view(std::move(made));
    view.resize(400, 600);
    view.show();
    ASSERT_FALSE(view.sections().isEmpty());
    EXPECT_EQ(view.sections().first().id, ApplicationDrawerView::pinnedSectionID);
    ASSERT_EQ(view.sections().first().apps.size(), 1);
    EXPECT_EQ(view.sections().first().apps.first().name, QStringLiteral("Quarterly Docs"));
    EXPECT_EQ(view.runningToggle()->text(), QStringLiteral("Running 1"));

    type(view, QStringLiteral("quarterly"));
    ASSERT_EQ(view.searchResultApps().size(), 1);
    EXPECT_EQ(view.selectedSearchApp()->name, QStringLiteral("Quarterly Docs"));
    EXPECT_EQ(view.drawerSearchField()->submitHint(), QStringLiteral("Quarterly Docs"));
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    EXPECT_TRUE(opened);
    EXPECT_EQ(beeps, 1) << "a result that does not open beeps";

    QTest::keyClick(view.searchField(), Qt::Key_Escape);
    QTest::mouseClick(view.runningToggle(), Qt::LeftButton);
    ASSERT_EQ(view.sections().size(), 1);
    EXPECT_EQ(view.sections().first().id, ApplicationDrawerView::runningSectionID);
    EXPECT_EQ(view.sections().first().apps.first().name, QStringLiteral("Daemon"));
    notifications.post(ApplicationDrawerController::didShowNotification);
    EXPECT_FALSE(view.isShowingRunning()) << "every show starts in the normal mode";
    QTest::keyClick(view.searchField(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1) << "Escape on an empty field closes the drawer";
}

} // namespace
