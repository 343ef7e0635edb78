#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistPill.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistSearch.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace quaymark {
namespace {

platform::RunningApplication assistRunning(qint32 pid, const QString& name, const QString& path)
{
    platform::RunningApplication application;
    application.pid = pid;
    application.name = name;
    application.bundlePath = path;
    return application;
}

LaunchpadAppInfo assistLibraryApp(const QString& id, const QString& name, const QString& path)
{
    LaunchpadAppInfo app;
    app.id = id;
    app.name = name;
    app.appURL = QUrl::fromLocalFile(path);
    return app;
}

QStringList assistIDs(const QList<WindowLayoutAssistItem>& items)
{
    QStringList ids;
    for (const WindowLayoutAssistItem& item : items)
        ids.append(item.id);
    return ids;
}

struct WindowLayoutAssistFixture : ::testing::Test {
    ManualScheduler scheduler;
    WindowLayoutAssist assist{scheduler};
    int expansions = 0;
    int closes = 0;
    QList<WindowLayoutAssistItem> picked;

    QList<platform::RunningApplication> running{
        assistRunning(11, QStringLiteral("Terminal"), QStringLiteral("/usr/share/applications/terminal.desktop")),
        assistRunning(12, QStringLiteral("Text Editor"), QStringLiteral("/usr/share/applications/editor.desktop")),
    };
    QList<LaunchpadAppInfo> library{
        assistLibraryApp(QStringLiteral("editor"), QStringLiteral("Text Editor"), QStringLiteral("/usr/share/applications/editor.desktop")),
        assistLibraryApp(QStringLiteral("mail"), QStringLiteral("Mail"), QStringLiteral("/usr/share/applications/mail.desktop")),
    };

    void showPill(QPointF at = QPointF(400, 300))
    {
        assist.showPill(at, [this] { ++expansions; });
    }
    void showList(QPointF at = QPointF(400, 300))
    {
        assist.showList(running, library, {}, at, [this](const WindowLayoutAssistItem& item) { picked.append(item); },
                        [this] { ++closes; });
    }
    WindowLayoutAssistView* list() const { return qobject_cast<WindowLayoutAssistView*>(assist.content()); }
    WindowLayoutAssistPill* pill() const { return qobject_cast<WindowLayoutAssistPill*>(assist.content()); }
};

TEST_F(WindowLayoutAssistFixture, ModesFollowTheShowsAndHide)
{
    assist.hide(); // in mode hidden: nothing, not even a panel
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::hidden);
    EXPECT_EQ(assist.panel(), nullptr);

    showList(); // a list without a pill before it
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::list);
    QWidget* panel = assist.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->objectName(), QString::fromLatin1(WindowLayoutAssist::panelIdentifier));
    ASSERT_NE(list(), nullptr);

    scheduler.advance(seconds(3));
    showPill(); // replaces the list and restarts the countdown
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::pill);
    ASSERT_NE(pill(), nullptr);
    EXPECT_EQ(list(), nullptr);
    EXPECT_DOUBLE_EQ(assist.countdown().remainingShare(), 1.0);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));

    assist.hide();
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::hidden);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(assist.content(), nullptr);
    assist.hide();
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::hidden);

    showPill(); // the same panel, new content
    EXPECT_EQ(assist.panel(), panel);
    EXPECT_NE(pill(), nullptr);
}

TEST_F(WindowLayoutAssistFixture, TheCountdownRunsOnTheInjectedClock)
{
    showPill();
    WindowLayoutAssistCountdown& countdown = assist.countdown();
    const struct {
        Duration advance;
        double share;
        bool passed;
    } steps[] = {
        {Duration(0), 1.0, false},    {Duration(1000), 0.75, false}, {Duration(2000), 0.25, false},
        {Duration(999), 0.00025, false}, {Duration(1), 0.0, true},    {seconds(10), 0.0, true},
    };
    for (const auto& step : steps) {
        scheduler.advance(step.advance);
        EXPECT_NEAR(pill()->ringShare(), step.share, 1e-9) << step.advance.count();
        EXPECT_EQ(countdown.hasPassed(), step.passed) << step.advance.count();
    }
    // The assist does nothing at the deadline: the controller decides.
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::pill);
    // The controller keeps the ring full by moving the deadline while the pointer is on the pill.
    int changes = 0;
    QObject::connect(&countdown, &WindowLayoutAssistCountdown::deadlineChanged, [&] { ++changes; });
    countdown.restart();
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(pill()->ringShare(), 1.0);
    // The ring is redrawn while the pill is up and nothing is scheduled once it is gone.
    EXPECT_GT(scheduler.pendingCount(), 0);
    assist.hide();
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(WindowLayoutAssistFixture, ThePanelIsCentredOnThePointAndNotKeptOnScreen)
{
    const struct {
        QPointF center;
    } cases[] = {{QPointF(400, 300)}, {QPointF(400.5, 300.5)}, {QPointF(-10, 5)}};
    for (const auto& c : cases) {
        showPill(c.center);
        const QSize size = assist.panel()->size();
        ASSERT_EQ(size, pill()->sizeHint());
        EXPECT_EQ(size.height(), WindowLayoutAssistPill::height);
        const QPoint expected(int(std::lround(c.center.x() - size.width() * 0.5)),
                              int(std::lround(c.center.y() - size.height() * 0.5)));
        EXPECT_EQ(assist.panel()->pos(), expected);
        EXPECT_TRUE(assist.pillContains(QPointF(expected) + QPointF(2, 2)));
        EXPECT_FALSE(assist.pillContains(QPointF(expected) + QPointF(size.width() + 2, 2)));
    }
    showList(QPointF(400, 300));
    EXPECT_EQ(assist.panel()->width(), WindowLayoutAssistView::width);
    assist.hide();
    EXPECT_FALSE(assist.pillContains(QPointF(400, 300)));
}

TEST(WindowLayoutAssistSearch, ResultsForTheQuery)
{
    QList<platform::RunningApplication> running{
        assistRunning(1, QStringLiteral("Crèmerie"), QStringLiteral("/apps/notes.desktop")),
        assistRunning(2, QStringLiteral("Terminal"), QStringLiteral("/apps/./terminal.desktop")),
        assistRunning(3, QStringLiteral("Second Terminal"), QStringLiteral("/apps/terminal.desktop")), // same path
        assistRunning(4, QString(), QString()), // no name, no bundle
    };
    QList<LaunchpadAppInfo> library;
    for (int i = 0; i < 25; ++i)
        library.append(assistLibraryApp(QStringLiteral("tool%1").arg(i), QStringLiteral("Tool %1").arg(i),
                                        QStringLiteral("/apps/tool%1.desktop").arg(i)));
    library.append(assistLibraryApp(QStringLiteral("term"), QStringLiteral("Terminal"), QStringLiteral("/apps/terminal.desktop")));
    const WindowLayoutAssistSearch search = WindowLayoutAssistSearch::make(running, library, {});

    ASSERT_EQ(search.running.size(), 4);
    EXPECT_EQ(search.running[3].name, QString());
    EXPECT_FALSE(search.running[3].appURL.has_value());
    EXPECT_EQ(search.runningByPath.value(QStringLiteral("/apps/terminal.desktop")).pid, 2); // the first stays
    EXPECT_EQ(search.runningByPath.size(), 2);

    const QStringList allRunning{"pid-1", "pid-2", "pid-3", "pid-4"};
    const struct {
        const char* name;
        QString query;
        QStringList ids;
    } cases[] = {
        {"empty", QString(), allRunning},
        {"blank", QStringLiteral(" \t "), allRunning},
        // A hit that is running stands for it and is not repeated; the other running one follows by name.
        {"running hit", QStringLiteral("Terminal"), {"pid-2", "pid-3"}},
        // Folded for case and diacritics.
        {"name only", QStringLiteral("creme"), {"pid-1"}},
        // The index trims the query itself; the name match does not.
        {"untrimmed", QStringLiteral("creme "), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assistIDs(search.results(c.query)), c.ids) << c.name;

    const QList<WindowLayoutAssistItem> tools = search.results(QStringLiteral("Tool"));
    ASSERT_EQ(tools.size(), WindowLayoutAssistSearch::maximumHits);
    EXPECT_TRUE(tools[0].id.startsWith(QLatin1String("app-tool")));
    EXPECT_FALSE(tools[0].running.has_value());
    EXPECT_TRUE(tools[0].appURL.has_value());
}

TEST_F(WindowLayoutAssistFixture, RowsCloseAndReturnReachTheCallbacks)
{
    showList();
    ASSERT_NE(list(), nullptr);
    ASSERT_EQ(list()->rows().size(), 2);
    QTest::mouseClick(list()->rows()[1], Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id, QStringLiteral("pid-12"));
    EXPECT_EQ(assist.mode(), WindowLayoutAssist::Mode::list); // the caller hides it

    QTest::mouseClick(list()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);

    list()->searchField()->setText(QStringLiteral("zzz-nothing"));
    EXPECT_TRUE(list()->rows().isEmpty());
    QTest::keyClick(list()->searchField(), Qt::Key_Return);
    EXPECT_EQ(picked.size(), 1); // no result: nothing

    showPill();
    QTest::mouseClick(pill(), Qt::LeftButton);
    EXPECT_EQ(expansions, 1);
}

TEST_F(WindowLayoutAssistFixture, TypedKeysReachTheShownListsSearchField)
{
    showList();
    QWidget* panel = assist.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 5000));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, list()->searchField());
    QTest::keyClicks(focused, QStringLiteral("mai"));
    EXPECT_EQ(list()->query(), QStringLiteral("mai"));
    ASSERT_FALSE(list()->rows().isEmpty());
    EXPECT_EQ(list()->rows()[0]->item().id, QStringLiteral("app-mail"));
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id, QStringLiteral("app-mail"));
    EXPECT_FALSE(picked[0].running.has_value());
}

} // namespace
} // namespace quaymark
