#include "Views/Conversations/DivedSidebarRowsView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QGraphicsOpacityEffect>
#include <QLayout>

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The conversation rows as widgets: clicks on headers, more rows and threads, the new-task button
// under the pointer, the hover report and the current-conversation card.

namespace quaymark {
namespace {

using Kind = DivedSidebarRow::Kind;

DivedSidebarThreadInfo rowThread(const QString& id)
{
    DivedSidebarThreadInfo thread;
    thread.id = id;
    thread.title = QStringLiteral("Thread ") + id;
    thread.updatedAt = QDateTime::currentDateTimeUtc();
    return thread;
}

class DivedSidebarRowsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        state = std::make_unique<DivedSidebarViewState>(store.get());
        view = std::make_unique<DivedSidebarRowsView>(state.get(), scheduler);
        DivedSidebarRowActions actions;
        actions.openThread = [this](const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) {
            openedThreads << thread.id;
            openedKinds << kind;
        };
        actions.onBrowserTabClick = [this] { ++tabClicks; };
        actions.newThread.newDSHSession = [this] { ++newDSH; };
        actions.onConversationHover = [this](const ConversationPreview& preview, bool hovering, const std::optional<QRectF>&) {
            hovers << qMakePair(preview.identity(), hovering);
        };
        view->setActions(actions);

        project.id = QStringLiteral("dsh:/home/u/p");
        project.name = QStringLiteral("p");
        project.path = QStringLiteral("/home/u/p");
        for (int i = 0; i < 7; ++i)
            project.threads << rowThread(QStringLiteral("t") + QString::number(i));
        view->resize(240, 400);
        view->setProjects({project}, 14, RunningChildListDensity::comfortable);
        view->show();
    }
    QList<Kind> kinds() const
    {
        QList<Kind> out;
        for (auto* row : view->rowViews())
            out << row->row().kind;
        return out;
    }
    DivedSidebarRowView* first(Kind kind) const
    {
        for (auto* row : view->rowViews())
            if (row->row().kind == kind)
                return row;
        return nullptr;
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<DivedSidebarViewState> state;
    std::unique_ptr<DivedSidebarRowsView> view;
    DivedSidebarProjectInfo project;
    QStringList openedThreads;
    QList<ConversationPreviewKind> openedKinds;
    QList<QPair<QString, bool>> hovers;
    int tabClicks = 0;
    int newDSH = 0;
};

TEST_F(DivedSidebarRowsViewTest, MoreRowThenHeaderCollapseAndExpandStartsAgainAtFive)
{
    const QList<Kind> five = {Kind::projectHeader, Kind::thread, Kind::thread, Kind::thread, Kind::thread, Kind::thread, Kind::more};
    ASSERT_EQ(kinds(), five);
    const int builds = view->rowBuildCount();

    QTest::mouseClick(first(Kind::more), Qt::LeftButton);
    EXPECT_EQ(kinds().count(Kind::thread), 7);
    EXPECT_FALSE(kinds().contains(Kind::more));
    EXPECT_EQ(view->rowBuildCount(), builds + 2) << "only the two new thread rows are made; the others are kept";

    QTest::mouseClick(first(Kind::projectHeader), Qt::LeftButton);
    EXPECT_EQ(kinds(), QList<Kind>{Kind::projectHeader});
    EXPECT_EQ(store->value(DivedSidebarExpansion::collapsedProjectIDsKey, QString()), project.id);
    QTest::mouseClick(first(Kind::projectHeader), Qt::LeftButton);
    EXPECT_EQ(kinds(), five);
    EXPECT_EQ(store->value(DivedSidebarExpansion::expandedProjectIDsKey, QString()), project.id);
}

TEST_F(DivedSidebarRowsViewTest, AThreadClickOpensItInItsAssistantAndMakesItCurrentWhileItsWindowIsActive)
{
    DivedSidebarRowView* row = view->threadRow(QStringLiteral("t2"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->leadingTitleOffset(), 24) << "project threads start under the header's title";
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(openedThreads, QStringList{QStringLiteral("t2")});
    EXPECT_EQ(openedKinds, QList<ConversationPreviewKind>{ConversationPreviewKind::dsh});
    EXPECT_EQ(tabClicks, 1);

    RunningAppInfo app;
    app.bundleIdentifier = QStringLiteral("com.deepseek.dsh");
    WindowInfo window;
    window.id = 5;
    app.windows = {window};
    view->setCurrentContext(5u, {app});
    EXPECT_TRUE(view->threadRow(QStringLiteral("t2"))->isCurrent());
    EXPECT_FALSE(view->threadRow(QStringLiteral("t1"))->isCurrent());
    view->setCurrentContext(9u, {app});
    EXPECT_FALSE(view->threadRow(QStringLiteral("t2"))->isCurrent());
}

// The press and the release of one click, each where the pointer is on the screen; between them
// the row may slide (the list moving under it) while the hand holds still or moves off.
TEST_F(DivedSidebarRowsViewTest, AThreadRowPressedOpensWhenReleasedOverItOrWhereItWasPressed)
{
    struct Case {
        const char* name;
        QPoint rowShift;  // how far the row slid between press and release
        QPoint handShift; // how far the pointer went between press and release
        bool opens;
    };
    const Case cases[] = {
        {"still row, still hand", {0, 0}, {0, 0}, true},
        {"row slid by its height under a still hand", {0, 30}, {0, 0}, true},
        {"row slid a little under a still hand", {0, 14}, {0, 0}, true},
        {"hand moved within the row", {0, 0}, {40, 0}, true},
        {"hand moved off the row", {0, 0}, {0, 40}, false},
        {"row slid and the hand moved off it", {0, 30}, {0, -40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openedThreads.clear();
        view->setProjects({project}, 14, RunningChildListDensity::comfortable);
        DivedSidebarRowView* row = view->threadRow(QStringLiteral("t2"));
        ASSERT_NE(row, nullptr);
        const QPoint pressed = row->mapToGlobal(row->rect().center());
        QTest::mousePress(row, Qt::LeftButton, {}, row->mapFromGlobal(pressed));
        row->move(row->pos() + c.rowShift);
        const QPoint released = pressed + c.handShift;
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(released));
        EXPECT_EQ(openedThreads, c.opens ? QStringList{QStringLiteral("t2")} : QStringList());
        // The rows take their places again for the next case.
        view->layout()->invalidate();
        view->layout()->activate();
    }
}

// A row retired by a rebuild leaves the pointer's hover; the drawer then lets go of that row's card,
// which changes the state again while the rows are being made.
TEST_F(DivedSidebarRowsViewTest, AChangeDuringARebuildRebuildsAfterItWithOneRowViewPerRow)
{
    DivedSidebarRowActions actions;
    actions.openThread = [this](const DivedSidebarThreadInfo& thread, ConversationPreviewKind) { openedThreads << thread.id; };
    DivedSidebarViewState* shared = state.get();
    actions.onConversationHover = [shared](const ConversationPreview& preview, bool hovering, const std::optional<QRectF>&) {
        shared->setPreviewHighlightID(hovering ? std::optional<QString>(preview.identity()) : std::nullopt);
    };
    view->setActions(actions);
    DivedSidebarRowView* hovered = view->threadRow(QStringLiteral("t1"));
    ASSERT_NE(hovered, nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(hovered, &enter);
    ASSERT_EQ(state->previewHighlightID(), std::optional<QString>(QStringLiteral("thread:t1")));

    // The group changed: every row of it is made anew, the hovered one among them.
    project.threads[1].title = QStringLiteral("Renamed");
    view->setProjects({project}, 14, RunningChildListDensity::comfortable);
    EXPECT_EQ(state->previewHighlightID(), std::nullopt) << "the retired row's hover left";

    const QList<DivedSidebarRowView*> shown = view->rowViews();
    ASSERT_EQ(shown.size(), view->rows().size());
    QList<DivedSidebarRowView*> live;
    for (auto* child : view->findChildren<DivedSidebarRowView*>(Qt::FindDirectChildrenOnly))
        if (!isRetired(child))
            live << child;
    EXPECT_EQ(live.size(), view->rows().size()) << "no row view made twice";
    for (int position = 0; position < shown.size(); ++position) {
        EXPECT_FALSE(isRetired(shown[position])) << position;
        EXPECT_TRUE(shown[position]->isVisible()) << position;
        EXPECT_EQ(view->layout()->indexOf(shown[position]), position) << "in its place in the column";
    }
    EXPECT_EQ(view->threadRow(QStringLiteral("t1"))->titleText(), QStringLiteral("Renamed"));
    QTest::mouseClick(view->threadRow(QStringLiteral("t1")), Qt::LeftButton);
    EXPECT_EQ(openedThreads, QStringList{QStringLiteral("t1")});
}

TEST_F(DivedSidebarRowsViewTest, TheNewTaskButtonWorksOnlyUnderThePointerAndHoverReportsTheThreadCard)
{
    DivedSidebarRowView* header = first(Kind::projectHeader);
    ASSERT_NE(header->newThreadButton(), nullptr);
    QTest::mouseClick(header->newThreadButton(), Qt::LeftButton);
    EXPECT_EQ(newDSH, 0) << "hidden while the pointer is elsewhere";

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(header, &enter);
    EXPECT_TRUE(header->newThreadButton()->isShownInRow());
    EXPECT_TRUE(header->showsHoverTint());
    QTest::mouseClick(header->newThreadButton(), Qt::LeftButton);
    EXPECT_EQ(newDSH, 1);

    DivedSidebarRowView* row = view->threadRow(QStringLiteral("t0"));
    QCoreApplication::sendEvent(row, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_EQ(hovers, (QList<QPair<QString, bool>>{{QStringLiteral("thread:t0"), true}, {QStringLiteral("thread:t0"), false}}));

    // The row whose card the drawer shows keeps its tint after the pointer left.
    state->setPreviewHighlightID(QStringLiteral("thread:t0"));
    EXPECT_TRUE(view->threadRow(QStringLiteral("t0"))->showsHoverTint());
}

TEST_F(DivedSidebarRowsViewTest, ThreadsAShowMoreBringsInFadeInOnTheSchedulerOnlyWhileAnimationsAreOn)
{
    using namespace std::chrono_literals;
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animations on" : "animations off");
        QuaymarkMotion::setPanelAnimationEnabledProvider([animated] { return animated; });
        quaymark::testing::forceReduceMotion(false);
        // Collapsed and expanded again: five threads and the more row, none fading.
        QTest::mouseClick(first(Kind::projectHeader), Qt::LeftButton);
        QTest::mouseClick(first(Kind::projectHeader), Qt::LeftButton);
        scheduler.advance(1s);
        ASSERT_EQ(kinds().count(Kind::thread), 5);
        QList<DivedSidebarRowView*> before;
        for (auto* row : view->rowViews())
            before << row;
        ASSERT_FALSE(view->heldHeight());
        const int shortHeight = view->height();

        QTest::mouseClick(first(Kind::more), Qt::LeftButton);
        // The group grows from its old height to the new one over the same 0.2 s.
        if (animated) {
            EXPECT_EQ(view->heldHeight(), shortHeight);
        } else {
            EXPECT_FALSE(view->heldHeight()) << "at its new height at once";
        }
        QList<DivedSidebarRowView*> arrived;
        for (auto* row : view->rowViews()) {
            if (before.contains(row))
                EXPECT_EQ(row->graphicsEffect(), nullptr) << "rows already shown stay as they are";
            else
                arrived << row;
        }
        ASSERT_EQ(arrived.size(), 2);
        if (!animated) {
            EXPECT_FALSE(view->isAnimatingVisibleThreads());
            for (auto* row : arrived)
                EXPECT_EQ(row->graphicsEffect(), nullptr) << "shown at once";
            continue;
        }
        EXPECT_TRUE(view->isAnimatingVisibleThreads());
        for (auto* row : arrived) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
            ASSERT_NE(effect, nullptr);
            EXPECT_LT(effect->opacity(), 0.1);
        }
        scheduler.advance(96ms);
        ASSERT_TRUE(view->heldHeight());
        EXPECT_GT(*view->heldHeight(), shortHeight) << "half-way grown";
        EXPECT_LT(*view->heldHeight(), view->sizeHint().height());
        for (auto* row : arrived) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
            ASSERT_NE(effect, nullptr);
            EXPECT_GT(effect->opacity(), 0.3);
            EXPECT_LT(effect->opacity(), 0.7);
        }
        scheduler.advance(112ms);
        EXPECT_FALSE(view->isAnimatingVisibleThreads());
        EXPECT_FALSE(view->heldHeight()) << "it follows its rows again";
        for (auto* row : arrived)
            EXPECT_EQ(row->graphicsEffect(), nullptr) << "fully shown once the 0.2 s are over";
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
    quaymark::testing::forceReduceMotion(std::nullopt);
}

TEST(DivedSidebarRowsViewWorkBuddy, OnlyTheTaskGroupHeaderHasANewTaskButton)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    DivedSidebarViewState state(&store);
    ManualScheduler scheduler;
    DivedSidebarRowsView view(&state, scheduler);
    DivedSidebarProjectInfo tasks;
    tasks.id = QStringLiteral("workbuddy:tasks");
    DivedSidebarProjectInfo folder;
    folder.id = QStringLiteral("workbuddy:/home/u/w");
    folder.path = QStringLiteral("/home/u/w");
    view.setProjects({folder, tasks}, 14, RunningChildListDensity::compact);
    QStringList withButton;
    for (auto* row : view.rowViews())
        if (row->newThreadButton())
            withButton << row->row().project.id;
    EXPECT_EQ(withButton, QStringList{QStringLiteral("workbuddy:tasks")});
}

} // namespace
} // namespace quaymark
