#include "Views/PanelView.hpp"

#include "RunningAppsFixtures.hpp"

#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class PanelViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&window, store.get());
        state.apps = {makeApp(QStringLiteral("com.apple.finder"), QStringLiteral("Finder"), 1,
                              {makeWindow(11, 1, QStringLiteral("Documents"))}),
                      makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 2, {}, 4)};
        window.resize(320, 700);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }

    PanelView* make()
    {
        auto* panel = new PanelView(&state, false, &window);
        window.layout()->addWidget(panel);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return panel;
    }

    void configure(const std::function<void(QuaymarkConfiguration&)>& change) { store->updateConfiguration(change); }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    QWidget window;
    RecordingRunningAppsState state;
};

int topPadding(QWidget* section)
{
    return section->layout()->contentsMargins().top();
}

} // namespace

TEST_F(PanelViewTest, ColumnHoldsTilesThenToolbarThenListWithTheirPaddings)
{
    configure([](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = false; });
    auto* panel = make();
    ASSERT_NE(panel->pinnedSection(), nullptr);
    ASSERT_NE(panel->toolbarSection(), nullptr);
    ASSERT_NE(panel->listSection(), nullptr);
    EXPECT_LT(panel->pinnedSection()->geometry().top(), panel->toolbarSection()->geometry().top());
    EXPECT_LE(panel->toolbarSection()->geometry().bottom(), panel->listSection()->geometry().top());
    EXPECT_EQ(panel->listSection()->geometry().bottom(), panel->height() - 16 - 1);

    // The first tile stands 16 points below the top and 10 from the leading edge.
    auto* strip = panel->tilesView()->tileStrip();
    const QPoint tile = strip->mapTo(panel, strip->tileFrame(0).topLeft());
    EXPECT_EQ(tile, QPoint(10, 16));
    // Without shortcuts the pinned section keeps 11 points below it; the toolbar sits right under it.
    EXPECT_EQ(panel->pinnedSection()->layout()->contentsMargins().bottom() + strip->overhang(), 11);
    EXPECT_EQ(topPadding(panel->toolbarSection()), 0);
    const QMargins list = panel->listContent()->layout()->contentsMargins();
    EXPECT_EQ(list, QMargins(10, 0, 10, 58));
    // The list lets the panel's surface show through.
    EXPECT_FALSE(panel->listContent()->autoFillBackground());
}

TEST_F(PanelViewTest, NothingPinnedGivesTheToolbarTheTopPadding)
{
    configure([](QuaymarkConfiguration& c) {
        c.appSettings.showShortcuts = false;
        c.appSettings.showRunningApps = false;
    });
    auto* panel = make();
    EXPECT_EQ(panel->pinnedSection(), nullptr);
    EXPECT_FALSE(panel->hasPinnedContent());
    EXPECT_EQ(topPadding(panel->toolbarSection()), 16);
    EXPECT_EQ(panel->listContent()->layout()->contentsMargins().top(), 0);
}

TEST_F(PanelViewTest, BrowserModuleOffLeavesAnEmptyScrollAreaWithItsOwnPaddings)
{
    configure([](QuaymarkConfiguration& c) {
        c.appearance.browserModuleEnabled = false;
        c.appSettings.showShortcuts = false;
        c.appSettings.showRunningApps = false;
    });
    auto* panel = make();
    EXPECT_EQ(panel->toolbarSection(), nullptr);
    EXPECT_EQ(panel->verticalListView(), nullptr);
    ASSERT_NE(panel->listSection(), nullptr);
    EXPECT_EQ(panel->listContent()->layout()->contentsMargins(), QMargins(10, 16, 10, 18));

    // Switching the module on adds the toolbar and the list at once.
    configure([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = true; });
    ASSERT_NE(panel->verticalListView(), nullptr);
    EXPECT_NE(panel->toolbarSection(), nullptr);
}

TEST_F(PanelViewTest, FollowsTheCentralStateAsApplicationsLaunchAndQuit)
{
    auto* panel = make();
    auto* list = panel->verticalListView()->verticalList();
    EXPECT_EQ(list->rowIDs().size(), 2);

    auto apps = state.apps;
    apps.append(makeApp(QStringLiteral("com.example.Editor"), QStringLiteral("Editor"), 3));
    state.publish(apps);
    EXPECT_EQ(list->rowIDs().size(), 3);
    EXPECT_EQ(panel->tilesView()->tileStrip()->tileIDs().size(), 3);

    apps.removeFirst();
    state.publish(apps);
    EXPECT_EQ(list->rowIDs(), (QStringList{apps[0].id, apps[1].id}));

    QWidget* title = list->row(apps[1].id)->titleRow();
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    EXPECT_EQ(state.activatedApps, (QStringList{apps[1].id}));
}
