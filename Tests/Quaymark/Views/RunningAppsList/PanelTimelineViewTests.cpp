#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Models/Conversations/RunningThreadOrderAnchors.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/Timeline/PanelTimelineRows.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>

#include <cmath>
#include <numbers>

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

void hoverTimelineRow(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

// The central state with notes and Dived conversations of its own on top of the recorded
// applications; it records the conversations it is asked to open.
class TimelineRecordingState final : public testing::RecordingRunningAppsState {
public:
    QList<PanelTimelineNote> notes;
    QList<DivedSidebarProjectInfo> divedProjects;
    QStringList openedThreads;
    // Where running threads keep the moment they were first seen running, as the program's own
    // state gives the process-wide table.
    mutable RunningThreadOrderAnchors anchors;
    QList<DivedSidebarProjectInfo> conversationProjects(const RunningAppInfo& app) const override
    {
        return app.bundleIdentifier == QLatin1String("com.openai.dived") ? divedProjects : QList<DivedSidebarProjectInfo>();
    }
    void openConversation(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) override
    {
        if (kind == ConversationPreviewKind::dived)
            openedThreads.append(thread.id);
    }
    PanelTimelineSources timelineSources() const override
    {
        PanelTimelineSources sources = RunningAppsState::timelineSources();
        sources.anchors = &anchors;
        sources.conversationProjects = [this](const RunningAppInfo& app) { return conversationProjects(app); };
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
        dived = makeApp(QStringLiteral("com.openai.dived"), QStringLiteral("Dived"), 51,
                        {testing::makeWindow(501, 51, QStringLiteral("Dived"))});
        state.apps = {notion, makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 11), dived};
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
    RunningAppInfo dived;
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

// The note's hover card names it: no name tip shows with the card, however long the pointer rests.
TEST_F(PanelTimelineViewTest, ANoteRowsCardShowsWithoutANameTip)
{
    state.notes = {note(QStringLiteral("A rather long page title that the row fades out"), 5)};
    int cards = 0;
    RunningAppsViewCallbacks callbacks;
    callbacks.onConversationHover = [&](const ConversationPreview&, bool hovering, const std::optional<QRectF>&) { cards += hovering; };
    tabRows->setCallbacks(callbacks);
    view->rebuild();
    const auto rows = rowsOf<PanelTimelineNoteRow>();
    ASSERT_EQ(rows.size(), 1);
    PanelTimelineNoteRow* row = rows.first();
    ASSERT_TRUE(row->isVisible());

    const AppNameTooltipEnvironment before = AppNameTooltipEnvironment::current();
    const auto restore = qScopeGuard([&] { AppNameTooltipEnvironment::install(before); });
    AppNameTooltipEnvironment tips;
    tips.scheduler = &state.timers;
    tips.clock = &state.timers.clock();
    tips.pointerLocation = [at = QPointF(row->mapToGlobal(QPointF(2, 2)))] { return at; };
    tips.mouseButtonsPressed = [] { return false; };
    AppNameTooltipEnvironment::install(tips);
    hoverTimelineRow(row);
    EXPECT_EQ(cards, 1) << "the hover asks for the note's card";
    bool tipShown = false;
    for (int step = 0; step < 20; ++step) {
        state.timers.advance(100ms);
        QCoreApplication::processEvents();
        tipShown = tipShown || AppNameTooltipWindowService::shared().isVisible();
    }
    EXPECT_FALSE(tipShown) << "a name tip showed over the note's card";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
}

TEST_F(PanelTimelineViewTest, HoveringANoteRowShowsTheNotesCardBesideTheRowAndLeavingHidesIt)
{
    const RunningAppInfo obsidian = makeApp(QStringLiteral("md.obsidian"), QStringLiteral("Obsidian"), 61);
    state.apps.append(obsidian);
    RunningAppsListInputs inputs = model.inputs();
    inputs.runningApps = state.apps;
    model.setInputs(inputs);
    PanelTimelineNote page = note(QStringLiteral("Plan"), 5);
    PanelTimelineNote file{QUuid::createUuid(), obsidian.pid, QStringLiteral("obsidian"), QStringLiteral("Daily"),
                           state.timers.clock().now().addSecs(-60 * 10), QStringLiteral("/home/u/Vault/Journal/Daily.md")};
    state.notes = {page, file};
    struct Hover {
        ConversationPreview preview;
        bool hovering = false;
        std::optional<QRectF> frame;
    };
    QList<Hover> hovers;
    int exclusions = 0;
    RunningAppsViewCallbacks callbacks;
    callbacks.onConversationHover = [&](const ConversationPreview& preview, bool hovering, const std::optional<QRectF>& frame) {
        hovers.append({preview, hovering, frame});
    };
    callbacks.onBrowserTabPreviewExclusionHover = [&](bool) { ++exclusions; };
    tabRows->setCallbacks(callbacks);
    view->rebuild();
    const auto rows = rowsOf<PanelTimelineNoteRow>();
    ASSERT_EQ(rows.size(), 2);

    const struct {
        const char* name;
        const PanelTimelineNote& note;
    } cases[] = {{"a Notion page", page}, {"an Obsidian note read from its file", file}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelTimelineNoteRow* row = nullptr;
        for (PanelTimelineNoteRow* candidate : rows)
            if (candidate->entryID() == PanelTimelineIDs::note(c.note.id))
                row = candidate;
        ASSERT_NE(row, nullptr);
        hovers.clear();
        hoverTimelineRow(row);
        ASSERT_EQ(hovers.size(), 1) << "the hover asks for the note's card";
        EXPECT_TRUE(hovers[0].hovering);
        const auto* shown = std::get_if<ConversationPreview::Note>(&hovers[0].preview.source);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->entry, (ConversationPreviewNote{c.note.id, c.note.sourceUserID, c.note.editedAt, c.note.title,
                                                         c.note.filePath}));
        EXPECT_EQ(hovers[0].preview.identity(), PanelTimelineIDs::note(c.note.id)) << "the card is the row's entry";
        EXPECT_EQ(hovers[0].preview.projectName, std::nullopt);
        ASSERT_TRUE(hovers[0].frame.has_value());
        EXPECT_EQ(hovers[0].frame->toRect(), QRect(row->mapToGlobal(QPoint(0, 0)), row->size())) << "beside the row";

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
        ASSERT_EQ(hovers.size(), 2);
        EXPECT_FALSE(hovers[1].hovering) << "leaving the row hides the card";
        EXPECT_EQ(hovers[1].preview.identity(), hovers[0].preview.identity());
    }
    EXPECT_EQ(exclusions, 0) << "with a card to show the hover is the card's";

    // The card's icon is that of the note's application.
    const ConversationPreview preview = PanelTimelineView::notePreview(file, [](const QString& bundle) {
        return bundle == QLatin1String("md.obsidian") ? std::optional<QIcon>(QIcon(QPixmap(4, 4))) : std::nullopt;
    });
    EXPECT_TRUE(preview.icon.has_value());
    EXPECT_FALSE(PanelTimelineView::notePreview(page, [](const QString& bundle) {
                     return bundle == QLatin1String("md.obsidian") ? std::optional<QIcon>(QIcon(QPixmap(4, 4))) : std::nullopt;
                 }).icon.has_value())
        << "a Notion page takes Notion's icon, not Obsidian's";
}

// One Dived project with two threads of the last minutes.
class PanelTimelineThreadTest : public PanelTimelineViewTest {
protected:
    void SetUp() override
    {
        PanelTimelineViewTest::SetUp();
        DivedSidebarProjectInfo project;
        project.id = QStringLiteral("dived:/home/u/site");
        project.name = QStringLiteral("site");
        project.path = QStringLiteral("/home/u/site");
        for (const auto& [id, minutes] : {std::pair(QStringLiteral("t1"), 5), std::pair(QStringLiteral("t2"), 20)}) {
            DivedSidebarThreadInfo thread;
            thread.id = id;
            thread.title = QStringLiteral("Thread ") + id;
            thread.updatedAt = state.timers.clock().now().addSecs(-60 * minutes);
            project.threads.append(thread);
        }
        state.divedProjects = {project};
        RunningAppsViewCallbacks callbacks;
        callbacks.onBrowserTabClick = [this] { ++tabClicks; };
        tabRows->setCallbacks(callbacks);
        view->rebuild();
    }
    DivedSidebarRowView* threadRow(const QString& id) const
    {
        for (auto* row : rowsOf<DivedSidebarRowView>())
            if (row->row().thread.id == id)
                return row;
        return nullptr;
    }
    void removeByButton(const QString& id)
    {
        DivedSidebarRowView* row = threadRow(id);
        ASSERT_NE(row, nullptr);
        hoverTimelineRow(row);
        ASSERT_TRUE(row->showsRemoveButton());
        row->removeButton()->click();
        settle();
    }
    int tabClicks = 0;
};

TEST_F(PanelTimelineThreadTest, ThreadsStandInTheTimeListAsDivedRowsWithTheApplicationsIcon)
{
    const QList<DivedSidebarRowView*> rows = rowsOf<DivedSidebarRowView>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->rowID(), QStringLiteral("thread:t1")) << "newest first";
    for (DivedSidebarRowView* row : rows) {
        ASSERT_TRUE(row->timeline().has_value());
        EXPECT_EQ(row->timeline()->app.id, dived.id);
        EXPECT_FALSE(row->timeline()->isClosed);
        EXPECT_EQ(row->leadingSlot(), DivedSidebarRowView::LeadingSlot::appIcon);
        EXPECT_EQ(row->trailingMark(), DivedSidebarRules::TrailingMark::none) << "dated entries hide their time";
        EXPECT_FALSE(row->showsRemoveButton());
    }

    // A click opens the thread in Dived; with Dived's window active it is the current one.
    tabRows->setActiveWindowID(501u);
    clickTimelineRow(rows[1]);
    settle();
    EXPECT_EQ(state.openedThreads, QStringList{QStringLiteral("t2")});
    EXPECT_EQ(tabClicks, 1);
    EXPECT_TRUE(threadRow(QStringLiteral("t2"))->isCurrent());
    EXPECT_FALSE(threadRow(QStringLiteral("t1"))->isCurrent());

    // The drawer's highlight of a row keeps its tint.
    tabRows->setPreviewHighlightID(QStringLiteral("thread:t1"));
    EXPECT_TRUE(threadRow(QStringLiteral("t1"))->showsHoverTint());
    EXPECT_FALSE(threadRow(QStringLiteral("t2"))->showsHoverTint());
}

TEST_F(PanelTimelineThreadTest, ARunningThreadKeepsItsRowAndItsTurningRingWhileTheListIsBuiltAgain)
{
    state.divedProjects[0].threads[1].isRunning = true;
    view->rebuild();
    settle();
    DivedSidebarRowView* row = threadRow(QStringLiteral("t2"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->trailingMark(), DivedSidebarRules::TrailingMark::running);
    QPointer<BusySpinnerView> spinner = row->findChild<BusySpinnerView*>();
    ASSERT_TRUE(spinner);
    ASSERT_TRUE(spinner->isAnimating());
    EXPECT_EQ(rowsOf<DivedSidebarRowView>().value(0), row) << "first seen running now: the newest";

    // The list is built again and again while the thread runs (any source that changes asks for
    // it): the same row and the same ring, turning on from where it stood.
    for (int build = 1; build <= 3; ++build) {
        SCOPED_TRACE(build);
        state.timers.advance(std::chrono::milliseconds(2300));
        QCoreApplication::processEvents();
        const double before = spinner->angle();
        view->rebuild();
        settle();
        ASSERT_EQ(threadRow(QStringLiteral("t2")), row) << "the row was made anew";
        ASSERT_TRUE(spinner);
        EXPECT_EQ(row->findChild<BusySpinnerView*>(), spinner.data());
        EXPECT_TRUE(spinner->isAnimating());
        const double turned = std::fmod(spinner->angle() - before + 2 * std::numbers::pi, 2 * std::numbers::pi);
        EXPECT_NEAR(turned, 2 * std::numbers::pi * 100 / 1600, 0.3) << "100 ms on from where it stood";
    }

    // Stopped: back at its own time, below the newer thread, made again without its ring.
    state.divedProjects[0].threads[1].isRunning = false;
    view->rebuild();
    settle();
    DivedSidebarRowView* stopped = threadRow(QStringLiteral("t2"));
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(rowsOf<DivedSidebarRowView>().value(1), stopped);
    EXPECT_EQ(stopped->findChild<BusySpinnerView*>(), nullptr);
}

TEST_F(PanelTimelineThreadTest, RemovedThenRestoredThenRemovedAgainGetsAFreshClosedRecord)
{
    const int pulse = navigator->closedPulse();
    const QDateTime updated = state.divedProjects[0].threads[0].updatedAt;
    ASSERT_NO_FATAL_FAILURE(removeByButton(QStringLiteral("t1")));
    const QString key = QStringLiteral("thread:t1");
    ASSERT_TRUE(closedItems->entries().contains(key));
    const TimelineClosedItemStore::Entry first = closedItems->entries().value(key);
    EXPECT_EQ(first.activityAt, updated) << "the thread's own time is the activity time";
    EXPECT_EQ(first.restoredAt, std::nullopt);
    EXPECT_EQ(navigator->closedPulse(), pulse + 1);
    EXPECT_EQ(tabClicks, 1);
    EXPECT_EQ(threadRow(QStringLiteral("t1")), nullptr) << "gone from the time list";
    EXPECT_NE(threadRow(QStringLiteral("t2")), nullptr);

    // On the closed page it has no remove button; a click restores it, leaves the page with the
    // time filter cleared, then opens it.
    navigator->setTimeFilterGroupID(QStringLiteral("a:") + dived.id);
    navigator->showClosed(1, 1);
    settle();
    DivedSidebarRowView* closed = threadRow(QStringLiteral("t1"));
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(closed->timeline().has_value());
    EXPECT_TRUE(closed->timeline()->isClosed);
    EXPECT_EQ(closed->removeButton(), nullptr);
    hoverTimelineRow(closed);
    EXPECT_FALSE(closed->showsRemoveButton());
    bool leftBeforeOpening = false;
    state.openedThreads.clear();
    const QMetaObject::Connection watch = QObject::connect(
        navigator.get(), &PanelListNavigator::showingClosedChanged, &root,
        [&] { leftBeforeOpening = state.openedThreads.isEmpty(); });
    clickTimelineRow(closed);
    QObject::disconnect(watch);
    settle();
    EXPECT_FALSE(navigator->isShowingClosed());
    EXPECT_TRUE(leftBeforeOpening);
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt);
    EXPECT_EQ(state.openedThreads, QStringList{QStringLiteral("t1")});
    EXPECT_TRUE(closedItems->restoredAt(key).has_value());
    ASSERT_NE(threadRow(QStringLiteral("t1")), nullptr) << "back on the time list";

    // Removing it again replaces the record: a new closing time and no restore time.
    state.timers.advance(90s);
    const QDateTime removedAt = state.timers.clock().now();
    ASSERT_NO_FATAL_FAILURE(removeByButton(QStringLiteral("t1")));
    const TimelineClosedItemStore::Entry second = closedItems->entries().value(key);
    EXPECT_EQ(second.closedAt, removedAt);
    EXPECT_GT(second.closedAt, first.closedAt);
    EXPECT_EQ(second.restoredAt, std::nullopt);
    EXPECT_EQ(closedItems->entries().size(), 1);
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
