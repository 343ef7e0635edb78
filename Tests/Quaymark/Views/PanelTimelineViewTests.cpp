#include "Quaymark/Views/RunningAppsFixtures.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/BrowserClosedTabStore.hpp"
#include "Services/TimelineClosedItemStore.hpp"
#include "Views/BrowserTabRowsController.hpp"
#include "Views/PanelListNavigator.hpp"
#include "Views/PanelListScrollSpy.hpp"
#include "Views/PanelPageTransition.hpp"
#include "Views/PanelRowRemovalTransition.hpp"
#include "Views/PanelTimelineRows.hpp"
#include "Views/PanelTimelineView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

namespace quaymark {
namespace {

using namespace std::chrono_literals;
using testing::makeApp;

void clickTimelineRow(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The central state with notes of its own on top of the recorded applications.
class TimelineRecordingState final : public testing::RecordingRunningAppsState {
public:
    QList<PanelTimelineNote> notes;
    PanelTimelineSources timelineSources() const override
    {
        PanelTimelineSources sources = RunningAppsState::timelineSources();
        sources.notes = [this](bool obsidian) {
            QList<PanelTimelineNote> kept;
            for (const PanelTimelineNote& note : notes)
                if (note.isObsidian() == obsidian)
                    kept.append(note);
            return kept;
        };
        return sources;
    }
};

// The time section over Notion and Safari, with stores, navigator and removal of its own.
class PanelTimelineViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        config = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&root, config.get());
        notion = makeApp(QStringLiteral("notion.id"), QStringLiteral("Notion"), 41);
        state.apps = {notion, makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 11)};
        RunningAppsListInputs inputs;
        inputs.runningApps = state.apps;
        model.setInputs(inputs);

        PanelListNavigator::Environment environment;
        environment.scheduler = &state.timers;
        environment.runtimeStore = &runtime;
        environment.configuration = config.get();
        environment.notifications = &notifications;
        environment.pageTransition = &transition;
        environment.scrollSpy = &spy;
        environment.background = [](std::function<void()> work) { work(); };
        navigator = std::make_unique<PanelListNavigator>(std::move(environment));
        navigator->switchMode(PanelListNavigator::timeMode, 0);
        state.timers.advance(1s);

        closedItems = std::make_unique<TimelineClosedItemStore>(TimelineClosedItemStore::Dependencies{&state.timers, &runtime});
        BrowserClosedTabStore::Dependencies closedDeps;
        closedDeps.scheduler = &state.timers;
        closedDeps.runtime = &runtime;
        closedTabs = std::make_unique<BrowserClosedTabStore>(std::move(closedDeps));
        removal = std::make_unique<PanelRowRemovalTransition>(
            PanelRowRemovalTransition::Environment{&state.timers, nullptr, &transition, [] { return false; }});
        tabRows = new BrowserTabRowsController(&state, &root);

        PanelTimelineView::Environment env;
        env.model = &model;
        env.state = &state;
        env.tabRows = tabRows;
        env.navigator = navigator.get();
        env.closedItems = closedItems.get();
        env.closedTabs = closedTabs.get();
        env.removal = removal.get();
        env.prepareForContentActivation = [this] { ++prepared; };
        env.openNote = [this](const PanelTimelineNote& note) { opened.append(note.title); };
        view = new PanelTimelineView(std::move(env), &root);
        view->setGeometry(0, 0, 240, 600);
        root.resize(240, 600);
        root.show();
        view->setActive(true);
    }
    void TearDown() override
    {
        delete view;
        removal.reset();
        closedTabs.reset();
        closedItems.reset();
        navigator.reset();
    }

    void settle()
    {
        state.timers.advance(100ms);
        QCoreApplication::processEvents();
    }

    PanelTimelineNote note(const QString& title, int minutesAgo)
    {
        return PanelTimelineNote{QUuid::createUuid(), notion.pid, QStringLiteral("user"), title,
                                 state.timers.clock().now().addSecs(-60 * minutesAgo)};
    }

    template <class Row>
    QList<Row*> rowsOf() const
    {
        QList<Row*> rows;
        for (QWidget* widget : view->rows())
            if (auto* row = qobject_cast<Row*>(widget))
                rows.append(row);
        return rows;
    }

    void closeTabs(const QStringList& urls, const QString& bundle = QStringLiteral("com.apple.Safari"))
    {
        QList<BrowserOpenTab> open;
        for (const QString& url : urls)
            open.append(BrowserOpenTab{bundle, url, QStringLiteral("Page ") + url, {}});
        closedTabs->noteOpenTabs(open, {bundle}, state.timers.clock().now());
        closedTabs->noteOpenTabs({}, {bundle}, state.timers.clock().now());
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> config;
    QWidget root;
    TimelineRecordingState state;
    RunningAppInfo notion;
    RunningAppsListModel model;
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    NotificationCenter notifications;
    PanelPageTransition transition{state.timers};
    PanelListScrollSpy spy;
    std::unique_ptr<PanelListNavigator> navigator;
    std::unique_ptr<TimelineClosedItemStore> closedItems;
    std::unique_ptr<BrowserClosedTabStore> closedTabs;
    std::unique_ptr<PanelRowRemovalTransition> removal;
    BrowserTabRowsController* tabRows = nullptr;
    PanelTimelineView* view = nullptr;
    int prepared = 0;
    QStringList opened;
};

TEST_F(PanelTimelineViewTest, EmptyPagesShowOnlyTheirPlaceholder)
{
    ASSERT_NE(view->placeholder(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(view->placeholder())->text(), QStringLiteral("Nothing in the past week"));
    EXPECT_TRUE(view->rowKeys().isEmpty());
    navigator->showClosed(0, 0);
    settle();
    ASSERT_NE(view->placeholder(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(view->placeholder())->text(), QStringLiteral("Nothing closed in the past week"));
    EXPECT_TRUE(view->rowKeys().isEmpty());
}

TEST_F(PanelTimelineViewTest, RemovingANoteListsItOnTheClosedPageAndOpeningItThereRestoresIt)
{
    state.notes = {note(QStringLiteral("Plan"), 5), note(QStringLiteral("Older"), 30)};
    view->rebuild();
    EXPECT_EQ(view->placeholder(), nullptr);
    auto notes = rowsOf<PanelTimelineNoteRow>();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0]->showsBadge()) << "a Notion page carries Notion's badge";
    QWidget* olderRow = notes[1];
    ASSERT_NE(notes[0]->removeButton(), nullptr);
    const QString removedID = notes[0]->entryID();

    const int pulse = navigator->closedPulse();
    notes[0]->removeButton()->click();
    settle();
    EXPECT_TRUE(closedItems->entries().contains(removedID));
    EXPECT_EQ(navigator->closedPulse(), pulse + 1);
    notes = rowsOf<PanelTimelineNoteRow>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0], olderRow) << "the row that stays keeps its widget";

    navigator->setTimeFilterGroupID(QStringLiteral("a:") + notion.id);
    navigator->showClosed(1, 1);
    settle();
    notes = rowsOf<PanelTimelineNoteRow>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->entryID(), removedID);
    EXPECT_EQ(notes[0]->removeButton(), nullptr) << "no remove button on the closed page";

    clickTimelineRow(notes[0]);
    settle();
    EXPECT_FALSE(navigator->isShowingClosed());
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt);
    EXPECT_TRUE(closedItems->restoredAt(removedID).has_value());
    EXPECT_EQ(opened, QStringList{QStringLiteral("Plan")});
    EXPECT_EQ(rowsOf<PanelTimelineNoteRow>().size(), 2);
}

TEST_F(PanelTimelineViewTest, ClickingAClosedTabLeavesThePageAndReopensIt)
{
    const QString url = QStringLiteral("https://gone.example/");
    closeTabs({url, QStringLiteral("https://other.example/")});
    navigator->showClosed(2, 0);
    settle();
    auto rows = rowsOf<PanelClosedTabRow>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->showsBadge()) << "all from one browser";
    EXPECT_EQ(rows[0]->displayTitle(), QStringLiteral("Page ") + url);

    clickTimelineRow(rows[0]);
    settle();
    EXPECT_FALSE(navigator->isShowingClosed());
    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(closedTabs->entries().size(), 1);
    EXPECT_EQ(closedTabs->entries()[0].url, QStringLiteral("https://other.example/"));
}

TEST_F(PanelTimelineViewTest, AClosedTabWithoutTitleShowsItsAddress)
{
    closedTabs->noteOpenTabs({BrowserOpenTab{QStringLiteral("com.apple.Safari"), QStringLiteral("https://bare/"), {}, {}}},
                             {QStringLiteral("com.apple.Safari")}, state.timers.clock().now());
    closedTabs->noteOpenTabs({}, {QStringLiteral("com.apple.Safari")}, state.timers.clock().now());
    navigator->showClosed(1, 0);
    settle();
    const auto rows = rowsOf<PanelClosedTabRow>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->displayTitle(), QStringLiteral("https://bare/"));
    EXPECT_EQ(rows[0]->rowID(), QStringLiteral("closedTab:https://bare/"));
}

} // namespace
} // namespace quaymark
