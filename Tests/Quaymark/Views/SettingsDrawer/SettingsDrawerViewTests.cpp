// The settings drawer's content over a small catalogue: typing filters, the keyboard moves through
// the results and opens one, Escape empties and then closes, the empty states, the recently used
// group with its expansion control, "Move To" in a tile's menu, the delayed clear of the search
// after a close, and how a press becomes a click.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;

namespace settings_drawer_view_test {

// Records every page it is asked to open.
class RecordingPanes final : public platform::SettingsPanes {
public:
    bool supports(const QString&) const override { return true; }
    bool hasLegacyPane(const QString&) const override { return false; }
    QCoro::Task<std::optional<QString>> open(const QString& settingsID) override
    {
        opened.append(settingsID);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openHome() override
    {
        opened.append(QStringLiteral("home"));
        co_return std::nullopt;
    }
    QStringList opened;
};

SettingsDrawerItem pane(const QString& id, const QString& title)
{
    SettingsDrawerItem item;
    item.id = id;
    item.title = title;
    item.settingsID = id;
    return item;
}

class SettingsDrawerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        items = {
            pane(QStringLiteral("wifi"), QStringLiteral("Wi-Fi")),
            pane(QStringLiteral("bluetooth"), QStringLiteral("Bluetooth")),
            pane(QStringLiteral("network"), QStringLiteral("Network")),
            pane(QStringLiteral("sound"), QStringLiteral("Sound")),
            pane(QStringLiteral("displays"), QStringLiteral("Displays")),
            pane(QStringLiteral("battery"), QStringLiteral("Battery")),
            pane(QStringLiteral("keyboard"), QStringLiteral("Keyboard")),
        };
        SettingsDrawerRecentUseTracker::Dependencies history;
        history.notifications = &notifications;
        history.clock = &scheduler.clock();
        recent = std::make_unique<SettingsDrawerRecentUseTracker>(std::move(history));
        SettingsDrawerActions::Dependencies actionDependencies;
        actionDependencies.recentUse = recent.get();
        actionDependencies.settingsPanes = panes;
        actionDependencies.scheduler = &scheduler;
        actionDependencies.runAlert = [this](QMessageBox&) {
            ++alerts;
            return 0;
        };
        actions = std::make_unique<SettingsDrawerActions>(std::move(actionDependencies));
        makeView();
    }

    void makeView()
    {
        SettingsDrawerViewEnvironment environment;
        environment.scheduler = &scheduler;
        environment.notifications = &notifications;
        environment.recentUse = recent.get();
        environment.actions = actions.get();
        environment.configuration = configuration.get();
        environment.availableItems = [this] {
            QList<SettingsDrawerItem> offered;
            for (const SettingsDrawerItem& item : items)
                if (!absent.contains(item.id))
                    offered.append(item);
            return offered;
        };
        environment.knownItems = [this] { return items; };
        environment.categories = [] {
            return QList<SettingsDrawerCategory>{{QStringLiteral("network-connections"), QStringLiteral("Connect")},
                                                 {QStringLiteral("hardware-devices"), QStringLiteral("Hardware")},
                                                 {QStringLiteral("system-software"), QStringLiteral("System")}};
        };
        environment.closeDrawer = [this] { ++closes; };
        view = std::make_unique<SettingsDrawerView>(std::move(environment));
        view->resize(780, 900);
        view->show();
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
    }
    void show()
    {
        notifications.post(SettingsDrawerController::didShowNotification);
        settle();
    }
    void close()
    {
        notifications.post(SettingsDrawerController::didCloseNotification);
        settle();
    }
    QLineEdit* edit() const { return view->searchField()->lineEdit(); }
    void type(const QString& text)
    {
        edit()->setFocus();
        QTest::keyClicks(edit(), text);
        settle();
    }
    QStringList shownGroups() const
    {
        QStringList ids;
        for (const SettingsDrawerGroup& group : view->groups())
            ids.append(group.id);
        return ids;
    }
    QStringList resultIDs() const
    {
        QStringList ids;
        if (!view->groups().isEmpty())
            for (const SettingsDrawerItem& item : view->groups().front().items)
                ids.append(item.id);
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<RecordingPanes> panes = std::make_shared<RecordingPanes>();
    std::unique_ptr<SettingsDrawerRecentUseTracker> recent;
    std::unique_ptr<SettingsDrawerActions> actions;
    QList<SettingsDrawerItem> items;  // every tile known
    QSet<QString> absent;              // known tiles not offered at this launch
    std::unique_ptr<SettingsDrawerView> view;
    int closes = 0;
    int alerts = 0;
};

TEST_F(SettingsDrawerViewTest, TypingFiltersTheGroupsAndReturnOpensTheSelectedResult)
{
    EXPECT_FALSE(view->isShowingEmptyView());
    EXPECT_EQ(shownGroups(), (QStringList{QStringLiteral("hardware-devices"), QStringLiteral("network-connections")}))
        << "categories holding tiles, in the default order";
    EXPECT_FALSE(shownGroups().contains(QStringLiteral("settings-search-results")));

    type(QStringLiteral("blu"));
    ASSERT_EQ(shownGroups(), QStringList{QStringLiteral("settings-search-results")});
    EXPECT_EQ(resultIDs().front(), QStringLiteral("bluetooth"));
    EXPECT_EQ(view->searchField()->resultCount(), resultIDs().size());
    EXPECT_EQ(view->searchField()->submitHint(), std::optional<QString>(QStringLiteral("Bluetooth")));
    SettingsDrawerTile* selected = view->tile(QStringLiteral("settings-search-results"), QStringLiteral("bluetooth"));
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->state().isHovering) << "the selected result is drawn lit";

    QTest::keyClick(edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(panes->opened, QStringList{QStringLiteral("bluetooth")});
    EXPECT_EQ(recent->currentEntries().front().itemID, QStringLiteral("bluetooth")) << "the use is recorded";

    // A query of blanks is no search.
    edit()->selectAll();
    type(QStringLiteral("   "));
    EXPECT_FALSE(shownGroups().contains(QStringLiteral("settings-search-results")));
    EXPECT_EQ(view->searchField()->resultCount(), 0);
}

TEST_F(SettingsDrawerViewTest, ArrowsMoveThroughTheResultsWithoutWrappingAndTypingStartsAtTheFirst)
{
    for (int i = 1; i <= 7; ++i)
        items.append(pane(QStringLiteral("panel%1").arg(i), QStringLiteral("Panel %1").arg(i)));
    view->reload();
    view->resize(400, 900); // three columns
    settle();
    ASSERT_EQ(view->grid().columnCount, 3);
    type(QStringLiteral("panel"));
    const int count = int(resultIDs().size());
    ASSERT_GE(count, 4);
    // Left and Up stop at the first result, Right and Down at the last; Up and Down move a row.
    struct Step {
        Qt::Key key;
        int delta;
    };
    const Step steps[] = {{Qt::Key_Left, -1}, {Qt::Key_Up, -3}, {Qt::Key_Right, 1}, {Qt::Key_Down, 3},
                          {Qt::Key_Down, 3},  {Qt::Key_Down, 3}, {Qt::Key_Right, 1}, {Qt::Key_Up, -3}};
    int expected = 0;
    for (const Step& step : steps) {
        expected = std::clamp(expected + step.delta, 0, count - 1);
        QTest::keyClick(edit(), step.key);
        settle();
        EXPECT_EQ(view->selectedSearchIndex(), expected) << "key " << step.key;
    }
    EXPECT_EQ(view->selectedSearchItem()->id, resultIDs().at(expected));
    type(QStringLiteral("u"));
    EXPECT_EQ(view->selectedSearchIndex(), 0) << "a new query selects its first result";
}

TEST_F(SettingsDrawerViewTest, EscapeEmptiesTheQueryThenHidesTheDrawer)
{
    type(QStringLiteral("sou"));
    QTest::keyClick(edit(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(view->searchText().isEmpty());
    EXPECT_EQ(closes, 0);
    QTest::keyClick(edit(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(closes, 1);
}

TEST_F(SettingsDrawerViewTest, TheEmptyStatesNameWhatIsMissingAndOfferTheSystemSearch)
{
    type(QStringLiteral("zzqxj"));
    EXPECT_TRUE(view->isShowingEmptyView());
    EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("No matching settings"));
    ASSERT_TRUE(view->systemSettingsSearchButton()->isVisibleTo(view.get()));
    QTest::keyClick(edit(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(panes->opened.isEmpty()) << "Return with no results does nothing";
    view->systemSettingsSearchButton()->click();
    settle();
    EXPECT_EQ(panes->opened, QStringList{QStringLiteral("home")});
    EXPECT_EQ(closes, 1);

    items.clear();
    edit()->clear();
    type(QString());
    view->reload();
    EXPECT_TRUE(view->isShowingEmptyView());
    EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("No settings are available"));
    EXPECT_FALSE(view->systemSettingsSearchButton()->isVisibleTo(view.get()));
}

TEST_F(SettingsDrawerViewTest, TheRecentlyUsedGroupHoldsStillWhileOpenAndExpandsUnderThePointer)
{
    show();
    for (const SettingsDrawerItem& item : std::as_const(items)) {
        recent->remember(item.id);
        scheduler.advance(1s);
    }
    // Used while open: the group does not change until the next showing.
    EXPECT_FALSE(shownGroups().contains(QStringLiteral("recent-used")));
    close();
    show();
    ASSERT_EQ(shownGroups().front(), QStringLiteral("recent-used"));
    EXPECT_EQ(view->groups().front().items.front().id, QStringLiteral("keyboard")) << "newest first";
    EXPECT_FALSE(view->groups().front().expansionInfo) << "7 entries need no control";

    // Thirteen valid entries: twelve show, the control waits for the pointer.
    for (int i = 0; i < 6; ++i)
        items.append(pane(QStringLiteral("extra%1").arg(i), QStringLiteral("Extra %1").arg(i)));
    view->reload();
    for (int i = 0; i < 6; ++i) {
        recent->remember(QStringLiteral("extra%1").arg(i));
        scheduler.advance(1s);
    }
    close();
    show();
    SettingsDrawerGroupView* group = view->groupView(QStringLiteral("recent-used"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->tiles().size(), 12);
    ASSERT_NE(group->expansionButton(), nullptr);
    EXPECT_FALSE(group->isExpansionControlShown());
    QTest::mouseMove(group, QPoint(40, 10));
    QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), group->mapToGlobal(QPointF(40, 10)));
    QCoreApplication::sendEvent(group, &enter);
    settle();
    EXPECT_TRUE(group->isExpansionControlShown());
    group->expansionButton()->click();
    settle();
    group = view->groupView(QStringLiteral("recent-used"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->tiles().size(), 13);
    EXPECT_FALSE(group->group().subsections.isEmpty());
    EXPECT_TRUE(group->isExpansionControlShown()) << "the expanded control stays without the pointer";
    close();
    show();
    EXPECT_EQ(view->groupView(QStringLiteral("recent-used"))->tiles().size(), 12) << "every showing starts collapsed";
}

TEST_F(SettingsDrawerViewTest, MoveToPutsTheTileInAnotherCategoryAndDisablesItsOwn)
{
    const SettingsDrawerItem wifi = items.front();
    ActionMenu menu = view->contextMenu(wifi);
    ASSERT_EQ(menu.items.size(), 3);
    EXPECT_TRUE(menu.items.at(1).isSeparator);
    ASSERT_TRUE(menu.items.at(2).submenu);
    const ActionMenu& moveTo = *menu.items.at(2).submenu;
    EXPECT_EQ(moveTo.title, QStringLiteral("Move To"));
    ASSERT_EQ(moveTo.items.size(), 3);
    for (const ActionMenuItem& entry : moveTo.items)
        EXPECT_EQ(entry.enabled, entry.title != QStringLiteral("Connect")) << entry.title.toStdString();
    // Into "Hardware": the tile shows there and the move is stored in the configuration.
    moveTo.items.at(1).run();
    settle();
    SettingsDrawerGroupView* hardware = view->groupView(QStringLiteral("hardware-devices"));
    ASSERT_NE(hardware, nullptr);
    EXPECT_NE(view->tile(QStringLiteral("hardware-devices"), QStringLiteral("wifi")), nullptr);
    EXPECT_EQ(view->tile(QStringLiteral("network-connections"), QStringLiteral("wifi")), nullptr);
    EXPECT_TRUE(view->settings().itemCategoryOverridesData.value().contains(QStringLiteral("wifi")));
    const ActionMenu again = view->contextMenu(wifi);
    EXPECT_FALSE(again.items.at(2).submenu->items.at(1).enabled) << "its new category is the disabled one";
}

// A showing cleans the saved layout against every tile known, so one not offered at this launch
// keeps its place and the category it was moved to, and has them again when it is offered.
TEST_F(SettingsDrawerViewTest, ATileAbsentAtThisLaunchKeepsItsSavedPlaceAndCategory)
{
    SettingsDrawerSavedLayout layout;
    layout.itemCategoryOverrides.insert(QStringLiteral("battery"), QStringLiteral("network-connections"));
    layout.itemOrderByCategory.insert(QStringLiteral("network-connections"),
                                      {QStringLiteral("battery"), QStringLiteral("wifi"), QStringLiteral("network")});
    absent = {QStringLiteral("battery")};
    makeView();
    view->storeLayout(layout);
    show();

    EXPECT_EQ(view->tile(QStringLiteral("network-connections"), QStringLiteral("battery")), nullptr) << "not offered now";
    EXPECT_EQ(view->tile(QStringLiteral("hardware-devices"), QStringLiteral("battery")), nullptr) << "not offered now";
    const SettingsDrawerSavedLayout kept = view->savedLayout();
    EXPECT_EQ(kept.itemCategoryOverrides.value(QStringLiteral("battery")), QStringLiteral("network-connections"));
    EXPECT_EQ(kept.itemOrderByCategory.value(QStringLiteral("network-connections")).value(0), QStringLiteral("battery"));

    // A later launch that offers it again.
    absent.clear();
    makeView();
    show();
    SettingsDrawerGroupView* connect = view->groupView(QStringLiteral("network-connections"));
    ASSERT_NE(connect, nullptr);
    ASSERT_FALSE(connect->tiles().isEmpty());
    EXPECT_EQ(connect->tiles().front()->item().id, QStringLiteral("battery"));
    EXPECT_EQ(view->tile(QStringLiteral("hardware-devices"), QStringLiteral("battery")), nullptr);
}

TEST_F(SettingsDrawerViewTest, AQueryLeftWithoutAResultSurvivesAQuickReopenButNotFiveSeconds)
{
    show();
    type(QStringLiteral("disp"));
    close();
    scheduler.advance(4s);
    show();
    EXPECT_EQ(view->searchText(), QStringLiteral("disp"));
    close();
    scheduler.advance(5s);
    settle();
    EXPECT_TRUE(view->searchText().isEmpty());
    EXPECT_TRUE(edit()->text().isEmpty());
    EXPECT_EQ(view->scrollResetToken(), 1);
    EXPECT_FALSE(view->searchField()->isPromptHidden());

    // After a result was used the clear runs at once on the next showing.
    type(QStringLiteral("disp"));
    QTest::keyClick(edit(), Qt::Key_Return);
    settle();
    close();
    show();
    EXPECT_TRUE(view->searchText().isEmpty());
}

// A show of the drawer still on screen (the pointer back on its button) leaves the query being
// typed as it is; a show after a close selects the kept query, so typing replaces it.
TEST_F(SettingsDrawerViewTest, OnlyAShowAfterACloseSelectsTheKeptQuery)
{
    show();
    type(QStringLiteral("disp"));
    show();
    EXPECT_FALSE(edit()->hasSelectedText()) << "selected: " << edit()->selectedText().toStdString();
    type(QStringLiteral("l"));
    EXPECT_EQ(view->searchText().toStdString(), "displ");

    close();
    show();
    EXPECT_EQ(edit()->selectedText().toStdString(), "displ");
    type(QStringLiteral("blu"));
    EXPECT_EQ(view->searchText().toStdString(), "blu");
}

TEST_F(SettingsDrawerViewTest, APressBecomesAClickOnlyWhenReleasedWithinThreePoints)
{
    struct Case {
        double move;
        bool opens;
    };
    const Case cases[] = {{0, true}, {2.9, true}, {3, false}, {8, false}};
    for (const Case& c : cases) {
        panes->opened.clear();
        SettingsDrawerTile* tile = view->tile(view->groups().front().id, QStringLiteral("sound"));
        ASSERT_NE(tile, nullptr);
        const QPointF start(30, 30);
        QMouseEvent press(QEvent::MouseButtonPress, start, tile->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &press);
        const QPointF end = start + QPointF(c.move, 0);
        QMouseEvent move(QEvent::MouseMove, end, tile->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, tile->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &release);
        settle();
        EXPECT_EQ(panes->opened.contains(QStringLiteral("sound")), c.opens) << "moved " << c.move;
    }
}

TEST_F(SettingsDrawerViewTest, LeavingATileAfterEnteringTheNextKeepsTheNextLit)
{
    const QString group = QStringLiteral("network-connections");
    SettingsDrawerTile* a = view->tile(group, QStringLiteral("wifi"));
    SettingsDrawerTile* b = view->tile(group, QStringLiteral("bluetooth"));
    ASSERT_TRUE(a && b);
    QEnterEvent enterA(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(a, &enterA);
    QEnterEvent enterB(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(b, &enterB);
    QEvent leaveA(QEvent::Leave);
    QCoreApplication::sendEvent(a, &leaveA);
    settle();
    EXPECT_FALSE(view->tile(group, QStringLiteral("wifi"))->state().isHovering);
    EXPECT_TRUE(view->tile(group, QStringLiteral("bluetooth"))->state().isHovering);
}

} // namespace settings_drawer_view_test
