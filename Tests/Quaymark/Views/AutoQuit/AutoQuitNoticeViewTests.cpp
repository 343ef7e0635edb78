#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include "Persistence/QuaymarkSetting.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"
#include "Views/AutoQuit/AutoQuitNoticeView.hpp"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimeZone>

#include <gtest/gtest.h>

// The panel's auto-quit notice as a widget: its icons, how many fit, its buttons and menu, and
// what a click on an icon does when the open succeeds or fails.

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class NoticeState : public RecordingRunningAppsState {
public:
    QList<AutoQuitHistoryEntry> entries;
    int dismissals = 0;
    int manages = 0;
    int stops = 0;
    QStringList reopened;
    AutoQuitReopenOutcome outcome = AutoQuitReopenOutcome::opened;

    QList<AutoQuitHistoryEntry> autoQuitNoticeEntries() const override { return entries; }
    void dismissAutoQuitNotice() override
    {
        ++dismissals;
        entries.clear();
        Q_EMIT autoQuitNoticeChanged();
    }
    // As the real state: the entry goes only after an open that succeeded.
    void reopenAutoQuitApplication(const AutoQuitHistoryEntry& entry, std::function<void(AutoQuitReopenOutcome)> done) override
    {
        reopened.append(entry.name);
        if (outcome == AutoQuitReopenOutcome::opened) {
            entries.removeIf([&](const AutoQuitHistoryEntry& e) { return e.id == entry.id; });
            Q_EMIT autoQuitNoticeChanged();
        }
        done(outcome);
    }
    std::optional<QUrl> autoQuitApplicationURL(const AutoQuitHistoryEntry& entry) const override
    {
        if (!entry.bundleIdentifier)
            return std::nullopt;
        return QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + *entry.bundleIdentifier + QStringLiteral(".desktop"));
    }
    void manageAutoQuitHistory() override { ++manages; }
    void stopAutoQuitNotice() override { ++stops; }
};

AutoQuitHistoryEntry noticeEntry(const QString& name, qint64 seconds = 600)
{
    AutoQuitHistoryEntry e;
    e.id = QUuid::createUuid();
    e.name = name;
    e.bundleIdentifier = QStringLiteral("com.example.") + name;
    e.choiceRawValue = seconds;
    e.exitedAt = QDateTime(QDate(2026, 3, 4), QTime(14, 5), QTimeZone::systemTimeZone());
    return e;
}

QList<AutoQuitHistoryEntry> noticeEntries(int count)
{
    QList<AutoQuitHistoryEntry> list;
    for (int i = 0; i < count; ++i)
        list.append(noticeEntry(QStringLiteral("App%1").arg(i)));
    return list;
}

void clickNoticeAt(QWidget& widget, const QPointF& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

void clickIcon(AutoQuitNoticeView& view, int index)
{
    AutoQuitApplicationIcon* icon = view.iconView(index);
    ASSERT_NE(icon, nullptr);
    clickNoticeAt(*icon, QRectF(icon->rect()).center());
}

} // namespace

TEST(AutoQuitNoticeView, AWidePanelShowsTheThreeNewestIconsOverlapping)
{
    const struct {
        int entries;
        int icons;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        NoticeState state;
        state.entries = noticeEntries(c.entries);
        AutoQuitNoticeView view(&state);
        view.resize(600, view.heightForWidth(600));
        view.show();
        ASSERT_EQ(view.shownIconCount(), c.icons);
        for (int i = 0; i < c.icons; ++i) {
            EXPECT_EQ(view.iconView(i)->accessibleName(), state.entries[i].name) << "newest at the leading end";
            EXPECT_EQ(view.iconFrame(i).size(), QSizeF(26, 26));
            if (i > 0) {
                EXPECT_DOUBLE_EQ(view.iconFrame(i).left() - view.iconFrame(i - 1).left(), 16) << "each overlaps the last by 10";
            }
        }
        EXPECT_DOUBLE_EQ(view.iconFrame(0).left(), 12);
        EXPECT_GE(view.titleFrame().left(), view.iconFrame(c.icons - 1).right() + 10 - 1);
        EXPECT_LE(view.titleFrame().right() + 20, view.moreButton()->geometry().left() + 1);
        EXPECT_EQ(view.closeButton()->geometry().right() + 1, 600 - 6);
        EXPECT_EQ(view.moreButton()->geometry().right() + 1, view.closeButton()->geometry().left());
    }
}

TEST(AutoQuitNoticeView, NarrowingGivesUpTheOldestIconFirstThenAllBeforeTheTitle)
{
    NoticeState state;
    state.entries = noticeEntries(5);
    AutoQuitNoticeView view(&state);
    view.resize(600, view.heightForWidth(600));
    view.show();
    const double title = view.titleFrame().width();
    ASSERT_GT(title, 20);
    const struct {
        double width;
        int icons;
    } cases[] = {
        {AutoQuitNoticeView::idealWidth(3, title), 3},
        {AutoQuitNoticeView::idealWidth(3, title) - 1, 2},
        {AutoQuitNoticeView::idealWidth(2, title) - 1, 1},
        {AutoQuitNoticeView::idealWidth(1, title) - 1, 0},
        {AutoQuitNoticeView::idealWidth(0, title) - 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        view.resize(int(std::floor(c.width)), view.height());
        EXPECT_EQ(view.shownIconCount(), c.icons);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(view.iconView(i)->isVisible(), i < c.icons);
        }
        EXPECT_TRUE(view.moreButton()->isVisible());
        EXPECT_TRUE(view.closeButton()->isVisible());
        EXPECT_GE(view.closeButton()->geometry().left(), 0);
        if (c.icons > 0 || c.width >= AutoQuitNoticeView::idealWidth(0, title)) {
            EXPECT_DOUBLE_EQ(view.titleFrame().width(), title) << "the title is whole while icons can go";
        }
    }
}

TEST(AutoQuitNoticeView, TheTitleIsAtLeastTenPoints)
{
    QWidget host;
    QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSize.setOwner(&host);
    const double before = fontSize.value();
    const struct {
        double panel;
        double title;
    } cases[] = {{8, 10}, {10, 10}, {16, 16}};
    NoticeState state;
    state.entries = noticeEntries(1);
    auto* view = new AutoQuitNoticeView(&state, &host);
    for (const auto& c : cases) {
        fontSize.setValue(c.panel);
        EXPECT_DOUBLE_EQ(view->titleFontSize(), c.title) << c.panel;
    }
    fontSize.setValue(before);
}

TEST(AutoQuitNoticeView, AClickOnAnIconReopensAndOnlyASuccessLetsTheEntryGo)
{
    NoticeState state;
    state.entries = noticeEntries(2);
    AutoQuitNoticeView view(&state);
    view.resize(600, view.heightForWidth(600));
    view.show();

    // A failed open keeps its entry and says so.
    state.outcome = AutoQuitReopenOutcome::launchFailed;
    std::optional<AutoQuitReopenOutcome> finished;
    QObject::connect(&view, &AutoQuitNoticeView::reopenFinished, [&](AutoQuitReopenOutcome o) { finished = o; });
    clickIcon(view, 1);
    EXPECT_EQ(state.reopened, QStringList{QStringLiteral("App1")});
    EXPECT_EQ(finished, AutoQuitReopenOutcome::launchFailed);
    EXPECT_EQ(view.entries().size(), 2) << "the entry stays for another try";
    ASSERT_NE(view.failureAlert(), nullptr);
    EXPECT_TRUE(view.failureAlert()->informativeText().contains(QStringLiteral("App1")));
    view.failureAlert()->close();

    state.outcome = AutoQuitReopenOutcome::opened;
    clickIcon(view, 1);
    EXPECT_EQ(finished, AutoQuitReopenOutcome::opened);
    ASSERT_EQ(view.entries().size(), 1);
    EXPECT_EQ(view.entries()[0].name, QStringLiteral("App0"));
    EXPECT_EQ(view.shownIconCount(), 1);

    // A press that leaves the icon before the release opens nothing.
    AutoQuitApplicationIcon* icon = view.iconView(0);
    const QPointF inside = QRectF(icon->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, icon->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(icon, &press);
    const QPointF outside(inside.x() + 40, inside.y());
    QMouseEvent release(QEvent::MouseButtonRelease, outside, icon->mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(icon, &release);
    EXPECT_EQ(state.reopened.size(), 2);
}

TEST(AutoQuitNoticeView, AnApplicationNothingLocatesIsNotOpened)
{
    NoticeState state;
    AutoQuitHistoryEntry lost = noticeEntry(QStringLiteral("Lost"));
    lost.bundleIdentifier.reset();
    state.entries = {lost};
    AutoQuitNoticeView view(&state);
    view.resize(600, view.heightForWidth(600));
    view.show();
    clickIcon(view, 0);
    EXPECT_TRUE(state.reopened.isEmpty());
    EXPECT_EQ(view.failureAlert(), nullptr) << "no message either";
    EXPECT_EQ(view.entries().size(), 1) << "its icon stays";
    EXPECT_FALSE(view.iconView(0)->bundleURL().has_value()) << "its icon shows the placeholder";
}

TEST(AutoQuitNoticeView, CloseDismissesAndTheMenuManagesOrStops)
{
    NoticeState state;
    state.entries = noticeEntries(1);
    AutoQuitNoticeView view(&state);
    view.resize(600, view.heightForWidth(600));
    view.show();
    EXPECT_FALSE(view.moreButton()->accessibleName().isEmpty());
    EXPECT_FALSE(view.closeButton()->accessibleName().isEmpty());

    std::unique_ptr<QMenu> menu(view.makeMoreMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Manage"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Don't Remind Me"));
    actions[0]->trigger();
    EXPECT_EQ(state.manages, 1);
    EXPECT_EQ(state.stops, 0);
    actions[2]->trigger();
    EXPECT_EQ(state.stops, 1);

    int changes = 0;
    QObject::connect(&view, &AutoQuitNoticeView::entriesChanged, [&] { ++changes; });
    view.closeButton()->click();
    EXPECT_EQ(state.dismissals, 1);
    EXPECT_TRUE(view.entries().isEmpty()) << "the view follows the state's change";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.shownIconCount(), 0);
}

TEST(AutoQuitNoticeView, TheCloseButtonAnswersOnlyInsideItsCircle)
{
    NoticeState state;
    state.entries = noticeEntries(1);
    AutoQuitNoticeView view(&state);
    view.resize(600, view.heightForWidth(600));
    view.show();
    AutoQuitNoticeIconButton* close = view.closeButton();
    clickNoticeAt(*close, QPointF(0.5, 0.5)); // the square's corner, outside the circle
    EXPECT_EQ(state.dismissals, 0);
    clickNoticeAt(*close, QPointF(10, 10));
    EXPECT_EQ(state.dismissals, 1);
}

TEST(AutoQuitNoticeView, DetailNamesTheRuleAndTheTime)
{
    const struct {
        qint64 seconds;
        QString text;
    } cases[] = {
        {600, QStringLiteral("Idle 10 min · 14:05")},
        {86400, QStringLiteral("Idle 24 hr · 14:05")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoQuitNoticeView::detailText(noticeEntry(QStringLiteral("A"), c.seconds)), c.text);
}
