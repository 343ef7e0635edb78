#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include "Views/AutoQuit/AutoQuitNoticeView.hpp"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTimeZone>

#include <gtest/gtest.h>

// The panel's auto-quit notice as a widget (its rows, its dismiss button, clicks) and the
// context menu's auto-quit submenu drawn from its content.

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class NoticeState : public RecordingRunningAppsState {
public:
    QList<AutoQuitHistoryEntry> entries;
    int dismissals = 0;
    QStringList reopened;
    std::optional<AutoQuitMenu> menu;

    QList<AutoQuitHistoryEntry> autoQuitNoticeEntries() const override { return entries; }
    void dismissAutoQuitNotice() override
    {
        ++dismissals;
        entries.clear();
        Q_EMIT autoQuitNoticeChanged();
    }
    void reopenAutoQuitApplication(const AutoQuitHistoryEntry& entry) override { reopened.append(entry.name); }
    std::optional<AutoQuitMenu> autoQuitMenu(const RunningAppInfo&) override { return menu; }
};

AutoQuitHistoryEntry entry(const QString& name, qint64 seconds)
{
    AutoQuitHistoryEntry e;
    e.id = QUuid::createUuid();
    e.name = name;
    e.bundleIdentifier = QStringLiteral("com.example.") + name;
    e.choiceRawValue = seconds;
    e.exitedAt = QDateTime(QDate(2026, 3, 4), QTime(14, 5), QTimeZone::systemTimeZone());
    return e;
}

void click(QWidget& widget, const QPointF& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

} // namespace

TEST(AutoQuitNoticeView, RowsOpenTheirApplicationAndTheButtonDismisses)
{
    NoticeState state;
    state.entries = {entry(QStringLiteral("Notes"), 600), entry(QStringLiteral("Calculator"), 3600)};
    AutoQuitNoticeView view(&state);
    view.resize(300, view.heightForWidth(300));
    ASSERT_EQ(view.entries().size(), 2);
    const QRectF first = view.rowFrame(0);
    const QRectF second = view.rowFrame(1);
    EXPECT_LE(first.bottom(), second.top()) << "rows stack without overlap";
    EXPECT_LE(second.bottom(), view.height());
    EXPECT_FALSE(view.dismissButtonFrame().intersects(first));

    click(view, second.center());
    click(view, first.center());
    EXPECT_EQ(state.reopened, (QStringList{QStringLiteral("Calculator"), QStringLiteral("Notes")}));
    EXPECT_EQ(state.dismissals, 0);

    // A press that leaves the row before the release opens nothing.
    QMouseEvent press(QEvent::MouseButtonPress, first.center(), view.mapToGlobal(first.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    const QPointF outside = second.center();
    QMouseEvent release(QEvent::MouseButtonRelease, outside, view.mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
    EXPECT_EQ(state.reopened.size(), 2);

    const int tall = view.heightForWidth(300);
    click(view, view.dismissButtonFrame().center());
    EXPECT_EQ(state.dismissals, 1);
    EXPECT_TRUE(view.entries().isEmpty()) << "the view follows the state's change";
    EXPECT_LT(view.heightForWidth(300), tall);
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
        EXPECT_EQ(AutoQuitNoticeView::detailText(entry(QStringLiteral("A"), c.seconds)), c.text);
}

