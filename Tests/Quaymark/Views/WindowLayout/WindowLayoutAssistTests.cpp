#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistPill.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistSearch.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistView.hpp"

#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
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
    // The rows of the last query leave the list at once, before the event loop deletes them.
    int shownRows = 0;
    for (const WindowLayoutAssistRow* row : list()->findChildren<WindowLayoutAssistRow*>())
        shownRows += row->isVisibleTo(list()) ? 1 : 0;
    EXPECT_EQ(shownRows, 0);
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

QImage assistScreenshotIcon(int hue)
{
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(hue, 150, 225));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 40, 40), 10, 10);
    return image;
}

// The pill a second into its countdown and the list it grows into, at 1:1: the capsule and the
// list's rounded rectangle leave their corners clear, the ring has drawn three quarters and the
// rows their icons. Written to $QUAYMARK_SCREENSHOT_DIR/window-layout-assist.png when that is set.
TEST(WindowLayoutAssistScreenshot, ThePillAndTheListDrawTheirParts)
{
    ManualClock clock;
    WindowLayoutAssistCountdown countdown(clock);
    clock.advance(seconds(1));
    WindowLayoutAssistPill pill(countdown, [] {});
    pill.setAttribute(Qt::WA_TranslucentBackground); // as on its panel
    pill.resize(pill.sizeHint());
    const QImage pillImage = pill.grab().toImage();
    ASSERT_EQ(pillImage.height(), WindowLayoutAssistPill::height * int(pill.devicePixelRatioF()));
    EXPECT_EQ(qAlpha(pillImage.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(pillImage.pixel(pillImage.width() / 2, pillImage.height() / 2)), 200);
    // The ring's arc starts at the top and runs clockwise: drawn at the right, not at the left.
    const int ringCenterX = WindowLayoutAssistPill::leadingPadding + WindowLayoutAssistPill::ringSize / 2;
    const int ringCenterY = WindowLayoutAssistPill::height / 2;
    const QRgb background = pillImage.pixel(pillImage.width() / 2, 3);
    const auto differs = [&](int x, int y) {
        const QRgb p = pillImage.pixel(x, y);
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) > 100;
    };
    EXPECT_TRUE(differs(ringCenterX + 6, ringCenterY));
    EXPECT_TRUE(differs(ringCenterX, ringCenterY + 6));
    EXPECT_FALSE(differs(ringCenterX - 5, ringCenterY - 5)); // the last quarter is the faint track only

    QList<platform::RunningApplication> running;
    const QStringList names{QStringLiteral("Terminal"), QStringLiteral("Text Editor"), QStringLiteral("Files")};
    for (int i = 0; i < names.size(); ++i) {
        platform::RunningApplication application = assistRunning(20 + i, names[i], QStringLiteral("/apps/%1.desktop").arg(i));
        application.icon = assistScreenshotIcon(40 * i);
        running.append(application);
    }
    QList<LaunchpadAppInfo> library{assistLibraryApp(QStringLiteral("viewer"), QStringLiteral("Text Viewer"), QStringLiteral("/apps/viewer.desktop"))};
    library[0].icon = assistScreenshotIcon(200);
    WindowLayoutAssistView list(WindowLayoutAssistSearch::make(running, library, {}), [](const WindowLayoutAssistItem&) {},
                                [] {}, nullptr);
    list.setAttribute(Qt::WA_TranslucentBackground);
    list.resize(list.sizeHint());
    QImage listImage = list.grab().toImage();
    EXPECT_EQ(listImage.width(), WindowLayoutAssistView::width * int(list.devicePixelRatioF()));
    EXPECT_EQ(qAlpha(listImage.pixel(0, 0)), 0);
    ASSERT_EQ(list.rows().size(), 3);
    const QPoint iconPoint = list.rows()[0]->mapTo(&list, QPoint(8 + 11, WindowLayoutAssistRow::height / 2));
    EXPECT_EQ(QColor(listImage.pixel(iconPoint)).hue(), QColor::fromHsv(0, 150, 225).hue());

    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        list.searchField()->setText(QStringLiteral("te")); // an installed hit first, then running names
        listImage = list.grab().toImage();
        QImage sheet(listImage.width() + 40, pillImage.height() + listImage.height() + 60, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(214, 220, 228));
        QPainter painter(&sheet);
        painter.drawImage(QPoint((sheet.width() - pillImage.width()) / 2, 20), pillImage);
        painter.drawImage(QPoint(20, pillImage.height() + 40), listImage);
        painter.end();
        ASSERT_TRUE(sheet.save(QDir(folder).filePath(QStringLiteral("window-layout-assist.png"))));
    }
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

// On a real X server under a window manager: the panel mapped at the pill's size takes the list's
// size when the pill grows into the list, and the list alone is mapped at its own.
TEST_F(WindowLayoutAssistFixture, OnX11TheMappedWindowHasTheListsSizeAfterThePill)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs as WindowLayoutAssistOnX11 under Xvfb)";
    testing::XTestKeyboard server(qgetenv("DISPLAY"));
    ASSERT_TRUE(server.isConnected());
    const QByteArray name("quaymark-layout-assist-probe");
    enum class Before { mappedPill, unmappedPill, nothing };
    for (const Before before : {Before::mappedPill, Before::unmappedPill, Before::nothing}) {
        SCOPED_TRACE(before == Before::mappedPill     ? "after the mapped pill"
                     : before == Before::unmappedPill ? "right after the pill"
                                                      : "the list alone");
        if (before != Before::nothing) {
            showPill();
            ASSERT_NE(assist.panel(), nullptr);
            assist.panel()->setWindowTitle(QString::fromLatin1(name));
        }
        if (before == Before::mappedPill) {
            ASSERT_TRUE(testing::processEventsUntil([&] { return server.showsTopLevel(name); })) << "the pill is mapped";
            ASSERT_TRUE(testing::processEventsUntil([&] { return server.topLevelFrame(name).size() == assist.panel()->size(); }));
        }
        showList();
        ASSERT_NE(list(), nullptr);
        assist.panel()->setWindowTitle(QString::fromLatin1(name));
        const QSize wanted = assist.panel()->size();
        EXPECT_EQ(wanted.width(), WindowLayoutAssistView::width);
        EXPECT_TRUE(testing::processEventsUntil([&] { return server.topLevelFrame(name).size() == wanted; }))
            << "mapped " << server.topLevelFrame(name).width() << "x" << server.topLevelFrame(name).height() << ", wanted "
            << wanted.width() << "x" << wanted.height();
        assist.hide();
        ASSERT_TRUE(testing::processEventsUntil([&] { return !server.showsTopLevel(name); }));
    }
}

} // namespace
} // namespace quaymark
