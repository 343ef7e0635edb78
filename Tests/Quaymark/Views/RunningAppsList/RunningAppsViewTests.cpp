#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QLayout>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class RunningAppsViewTest : public RunningAppsViewFixture {
protected:
    // These look at the application list, which the "app" mode shows.
    AppModeListScope appMode;
    // Every window has tabs to show, so that every window gets its section and row.
    void showWindowRows()
    {
        RunningAppsListContent content;
        content.hasVisibleGenericTabs = [](const WindowInfo&) { return true; };
        model.setContent(content);
    }

    RunningAppsView* make(RunningAppsContentScope scope, RunningAppsViewCallbacks callbacks = {})
    {
        auto* view = new RunningAppsView(scope, &model, &state, std::move(callbacks), &root);
        view->setGeometry(0, 0, 300, 500);
        root.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        return view;
    }
};

QStringList ids(const QList<RunningAppInfo>& apps)
{
    QStringList result;
    for (const auto& app : apps)
        result.append(app.id);
    return result;
}

} // namespace

TEST_F(RunningAppsViewTest, TileStripShowsEveryApplicationInSavedOrderOnTheGrid)
{
    horizontalOrder = {state.apps[2].id};
    feed();
    auto* view = make(RunningAppsContentScope::horizontalOnly);
    auto* strip = view->tileStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(view->verticalList(), nullptr);
    EXPECT_EQ(strip->tileIDs(), (QStringList{state.apps[2].id, state.apps[0].id, state.apps[1].id}));
    // 34-point icons, 8 points at least between them, starting at the grid's top-leading corner.
    const QRect first = strip->tileFrame(0);
    const QRect second = strip->tileFrame(1);
    EXPECT_EQ(first.size(), QSize(34, 34));
    EXPECT_EQ(first.topLeft(), QPoint(strip->overhang(), strip->overhang()));
    EXPECT_GE(second.left() - first.right() - 1, 8);
    EXPECT_EQ(second.top(), first.top());
}

TEST_F(RunningAppsViewTest, ClickingATileReportsItAndActivatesThatApplication)
{
    feed();
    QStringList clicked;
    RunningAppsViewCallbacks callbacks;
    callbacks.onHorizontalAppClick = [&](const RunningAppInfo& app) { clicked.append(app.id); };
    auto* strip = make(RunningAppsContentScope::horizontalOnly, callbacks)->tileStrip();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tileFrame(1).center());
    EXPECT_EQ(clicked, (QStringList{state.apps[1].id}));
    EXPECT_EQ(state.activatedApps, (QStringList{state.apps[1].id}));

    // Between two tiles nothing is hit.
    const QPoint gap((strip->tileFrame(0).right() + strip->tileFrame(1).left()) / 2, strip->tileFrame(0).center().y());
    QTest::mouseClick(strip, Qt::LeftButton, {}, gap);
    EXPECT_EQ(state.activatedApps.size(), 1);
}

TEST_F(RunningAppsViewTest, HoveringATileReportsEnteringAndLeavingWithItsScreenFrame)
{
    feed();
    QList<std::pair<QString, bool>> hovers;
    QRectF frame;
    RunningAppsViewCallbacks callbacks;
    callbacks.onHorizontalAppHover = [&](const RunningAppInfo& app, bool hovering, const QRectF& screen,
                                         const HorizontalAppHoverPresentation& presentation) {
        hovers.append({app.id, hovering});
        frame = screen;
        EXPECT_EQ(presentation.titleProvider(), app.name);
    };
    auto* strip = make(RunningAppsContentScope::horizontalOnly, callbacks)->tileStrip();
    QTest::mouseMove(strip, strip->tileFrame(0).center());
    QTest::mouseMove(strip, strip->tileFrame(2).center());
    ASSERT_EQ(hovers.size(), 3);
    EXPECT_EQ(hovers[0], std::make_pair(state.apps[0].id, true));
    EXPECT_EQ(hovers[1], std::make_pair(state.apps[0].id, false));
    EXPECT_EQ(hovers[2], std::make_pair(state.apps[2].id, true));
    // In AppKit screen coordinates: y counts up from the primary screen's bottom edge.
    const QRect tile = strip->tileFrame(2);
    const QPoint global = strip->mapToGlobal(tile.topLeft());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frame.size(), QSizeF(tile.size()));
    EXPECT_DOUBLE_EQ(frame.x(), global.x() - primary.x());
    EXPECT_DOUBLE_EQ(frame.y(), primary.bottom() + 1 - (global.y() + tile.height()));
}

TEST_F(RunningAppsViewTest, VerticalListHasOneRowPerApplicationAndAWindowRowClickActivatesItsWindow)
{
    verticalOrder = {state.apps[1].id};
    showWindowRows();
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowIDs(), (QStringList{state.apps[1].id, state.apps[0].id, state.apps[2].id}));
    RunningAppListRow* terminal = list->row(state.apps[2].id);
    EXPECT_EQ(terminal->accessibleName(), QStringLiteral("Terminal"));
    // No title row: the application's rows are its window sections (its name shows only in a
    // group header, while more than one group has content).
    EXPECT_EQ(terminal->findChild<QWidget*>(QStringLiteral("appTitleRow")), nullptr);
    ASSERT_EQ(terminal->windowRows().size(), 1);
    // Rows stand in order, top to bottom.
    EXPECT_LT(list->row(state.apps[0].id)->geometry().top(), terminal->geometry().top());

    QWidget* window = terminal->windowRows().first();
    QTest::mouseClick(window, Qt::LeftButton, {}, window->rect().center());
    EXPECT_EQ(state.activatedWindows, (QList<quint32>{131}));
    EXPECT_TRUE(state.activatedApps.isEmpty());
}

TEST_F(RunningAppsViewTest, ALaunchedApplicationAppearsAndAQuitOneDisappearsRebuildingOnlyTheirRows)
{
    feed();
    auto* view = make(RunningAppsContentScope::all);
    auto* list = view->verticalList();
    const int builtAtStart = list->rowBuildCount();
    EXPECT_EQ(builtAtStart, 3);
    RunningAppListRow* safariRow = list->row(state.apps[0].id);

    auto apps = state.apps;
    apps.removeAt(1); // Mail quits
    apps.append(makeApp(QStringLiteral("com.example.Notes"), QStringLiteral("Notes"), 14)); // Notes launches
    state.apps = apps;
    feed();

    EXPECT_EQ(list->rowIDs(), (QStringList{apps[0].id, apps[1].id, apps[2].id}));
    EXPECT_EQ(view->tileStrip()->tileIDs(), ids(apps));
    EXPECT_EQ(list->rowBuildCount(), builtAtStart + 1);
    EXPECT_EQ(list->row(apps[0].id), safariRow);
    EXPECT_EQ(list->row(QStringLiteral("bundle:com.apple.mail")), nullptr);
}

TEST_F(RunningAppsViewTest, ARelaunchedApplicationsRowActsOnTheNewProcessWithoutRedrawing)
{
    showWindowRows();
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    RunningAppListRow* row = list->row(state.apps[0].id);
    const int sectionBuilds = row->sectionBuildCount();

    // Safari quits and starts again: same id, same window number and title, a new process.
    state.apps[0].pid = 71;
    state.apps[0].windows[0].ownerPID = 71;
    feed();
    ASSERT_EQ(list->row(state.apps[0].id), row);
    EXPECT_EQ(row->sectionBuildCount(), sectionBuilds);

    ASSERT_EQ(row->windowRows().size(), 1);
    QWidget* windowRow = row->windowRows().first();
    QTest::mouseClick(windowRow, Qt::LeftButton, {}, windowRow->rect().center());
    EXPECT_EQ(state.activatedWindows, (QList<quint32>{101}));
    EXPECT_EQ(state.activatedWindowOwners, (QList<qint32>{71}));
}

TEST_F(RunningAppsViewTest, GroupSectionsKeepTheGroupSpacingAndPadTheirContentUnderTheirHeaders)
{
    // Two windows with tabs: two groups with content, so both sections show a header.
    state.apps = {makeApp(QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome"), 21,
                          {makeWindow(201, 21, QStringLiteral("One")), makeWindow(202, 21, QStringLiteral("Two"))})};
    RunningAppsListContent content;
    content.chromeTabs = [](const WindowInfo& window) {
        ChromeWindowTabsInfo tabs;
        tabs.chromeWindowID = QString::number(window.id);
        tabs.tabs.append(ChromeTabInfo{});
        return std::optional(tabs);
    };
    model.setContent(content);
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    RunningAppListRow* row = list->row(state.apps[0].id);
    ASSERT_EQ(row->headerIDs(), (QStringList{QStringLiteral("w:201"), QStringLiteral("w:202")}));

    auto in = [&](QWidget* widget) { return QRect(widget->mapTo(row, QPoint(0, 0)), widget->size()); };
    QWidget* first = row->section(QStringLiteral("w:201"));
    QWidget* second = row->section(QStringLiteral("w:202"));
    ASSERT_TRUE(first && second);
    // 6 points between the sections of one application; the second starts 5 lower (7 + 10 - 6 - 6).
    EXPECT_EQ(in(second).top() - in(first).bottom() - 1, 6);
    const QList<QWidget*> rows = row->windowRows();
    ASSERT_EQ(rows.size(), 2);
    // Each window's one tab follows its window row, last in the section.
    const QList<QWidget*> tabRows = row->chromeTabRows();
    ASSERT_EQ(tabRows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QWidget* section = i == 0 ? first : second;
        auto* header = section->findChild<QWidget*>(QStringLiteral("groupHeader"));
        auto* body = section->findChild<QWidget*>(QStringLiteral("sectionContent"));
        ASSERT_TRUE(header && body);
        EXPECT_EQ(in(header).top() - in(section).top(), i == 0 ? 0 : 5);
        // Header and content stand right on top of each other; the content has 6 points above and below.
        EXPECT_EQ(in(body).top(), in(header).bottom() + 1);
        EXPECT_EQ(in(rows[i]).top() - in(body).top(), 6);
        EXPECT_GT(in(tabRows[i]).top(), in(rows[i]).bottom());
        EXPECT_EQ(in(body).bottom() - in(tabRows[i]).bottom(), 6);
        // The header reaches 5 points past the rows on each side.
        EXPECT_EQ(in(rows[i]).left() - in(header).left(), 5);
        EXPECT_EQ(in(header).right() - in(rows[i]).right(), 5);
    }
}

TEST_F(RunningAppsViewTest, TheActiveWindowsRowCarriesTheCurrentItemCard)
{
    state.apps[0].windows.append(makeWindow(102, 11, QStringLiteral("Docs"), QStringLiteral("com.apple.Safari")));
    showWindowRows();
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    RunningAppListRow* safari = list->row(state.apps[0].id);
    ASSERT_EQ(safari->windowRows().size(), 2);
    QWidget* docs = safari->windowRows()[1];
    // A point of the card outside the row's own rectangle: in its left overhang, at the row's middle.
    const QPoint probe = docs->mapTo(safari, QPoint(-3, docs->height() / 2));
    const QColor before = safari->grab().toImage().pixelColor(probe);

    list->setActiveWindowID(102);
    EXPECT_EQ(safari->currentWindowIDs(), (QList<quint32>{102}));
    EXPECT_TRUE(list->row(state.apps[2].id)->currentWindowIDs().isEmpty());
    EXPECT_NE(safari->grab().toImage().pixelColor(probe), before);

    // Rows made later and rows made again keep the mark; clearing it removes the card.
    state.apps[0].windows[1].title = QStringLiteral("Docs, renamed");
    feed();
    EXPECT_EQ(safari->currentWindowIDs(), (QList<quint32>{102}));
    list->setActiveWindowID(std::nullopt);
    EXPECT_TRUE(safari->currentWindowIDs().isEmpty());
    EXPECT_EQ(safari->grab().toImage().pixelColor(probe), before);
}

TEST_F(RunningAppsViewTest, TheListsRowsCarryNoBadge)
{
    // Two windows with content: both sections show their group header with the application's icon.
    state.apps[1].windows = {makeWindow(121, 12, QStringLiteral("Inbox"), QStringLiteral("com.apple.mail"))};
    showWindowRows();
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    for (const auto& app : state.apps) {
        SCOPED_TRACE(app.name.toStdString());
        RunningAppListRow* row = list->row(app.id);
        ASSERT_EQ(row->headerIDs().size(), 1);
        // Mail's count stays on its tile: no badge red anywhere in the row.
        const QImage image = row->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 110 && c.blue() < 110;
            }
        EXPECT_EQ(red, 0);
    }
}

TEST_F(RunningAppsViewTest, HoveredRowsShowTheHoverFillUnderTheCurrentItemCard)
{
    state.apps[0].windows.append(makeWindow(102, 11, QStringLiteral("Docs"), QStringLiteral("com.apple.Safari")));
    showWindowRows();
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    RunningAppListRow* safari = list->row(state.apps[0].id);
    QWidget* docs = safari->windowRows()[1];
    QWidget* start = safari->windowRows()[0];
    auto colourAt = [&](QWidget* row, QPoint point) { return safari->grab().toImage().pixelColor(row->mapTo(safari, point)); };
    auto send = [](QWidget* row, QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(row, &event);
    };
    // Wherever the pointer happens to be, it starts outside both rows.
    send(docs, QEvent::Leave);
    send(start, QEvent::Leave);
    // In the fills' overhang: left of each window row, at its middle.
    const QPoint besideDocs(-3, docs->height() / 2);
    const QPoint besideStart(-3, start->height() / 2);
    const QColor plain = colourAt(docs, besideDocs);
    const QColor plainStart = colourAt(start, besideStart);
    for (QWidget* row : {docs, start}) {
        const QPoint probe = row == docs ? besideDocs : besideStart;
        const QColor before = row == docs ? plain : plainStart;
        send(row, QEvent::Enter);
        EXPECT_TRUE(RunningAppListRow::isHovered(row));
        const QColor hovered = colourAt(row, probe);
        EXPECT_NE(hovered, before);
        EXPECT_LT(hovered.lightness(), before.lightness()) << "a faint tint of the text colour";
        send(row, QEvent::Leave);
        EXPECT_FALSE(RunningAppListRow::isHovered(row));
        EXPECT_EQ(colourAt(row, probe), before);
    }

    // The current window's card wins over the hover fill.
    list->setActiveWindowID(102);
    const QColor card = colourAt(docs, besideDocs);
    send(docs, QEvent::Enter);
    EXPECT_EQ(colourAt(docs, besideDocs), card);
    EXPECT_NE(card, plain);
}

TEST_F(RunningAppsViewTest, AWindowRowsTooltipIsItsTitle)
{
    ManualTooltipEnvironment tooltip;
    auto& scheduler = tooltip.scheduler;
    auto& pointer = tooltip.pointer;
    showWindowRows();
    feed();
    auto* list = make(RunningAppsContentScope::verticalOnly)->verticalList();
    QWidget* row = list->row(state.apps[2].id)->windowRows().value(0);
    ASSERT_NE(row, nullptr);
    pointer = row->mapToGlobal(QPointF(row->rect().center()));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(row, &enter);
    scheduler.advance(seconds(QuaymarkTipAnchor::kDelaySeconds + 0.01));
    EXPECT_EQ(AppNameTooltipWindowService::shared().visibleText(), QStringLiteral("zsh"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
    // The list hides while the tooltip's timers still exist: a tip the pointer happened to enter
    // (wherever the desktop's pointer stands over the list) lets go of them now.
    root.hide();
}

TEST_F(RunningAppsViewTest, TheFrontmostApplicationsWindowInFrontBecomesTheActiveWindow)
{
    using std::chrono::milliseconds;
    state.apps[0].windows.append(makeWindow(102, 11, QStringLiteral("Docs"), QStringLiteral("com.apple.Safari")));
    state.frontmost = QStringLiteral("com.apple.Safari");
    state.frontWindow = 102;
    showWindowRows();
    feed();
    auto* view = make(RunningAppsContentScope::verticalOnly);
    auto* list = view->verticalList();

    // On appear, without delay: the frontmost application's windows are asked about.
    state.timers.runDue();
    ASSERT_EQ(state.windowQueries.size(), 1);
    EXPECT_EQ(state.windowQueries.first(), (QSet<quint32>{101, 102}));
    EXPECT_EQ(view->activeVerticalWindowID(), 102u);
    EXPECT_EQ(list->row(state.apps[0].id)->currentWindowIDs(), (QList<quint32>{102}));

    // A new window of a listed application: asked again at once.
    state.apps[0].windows.append(makeWindow(103, 11, QStringLiteral("New"), QStringLiteral("com.apple.Safari")));
    state.frontWindow = 103;
    feed();
    state.timers.runDue();
    EXPECT_EQ(view->activeVerticalWindowID(), 103u);

    // Another window comes to the front of the same application.
    state.frontWindow = 101;
    Q_EMIT state.windowStackingChanged();
    state.timers.runDue();
    EXPECT_EQ(view->activeVerticalWindowID(), 101u);

    // Activating another listed application asks 60 ms later.
    state.frontmost = QStringLiteral("com.apple.Terminal");
    state.frontWindow = 131;
    Q_EMIT state.applicationActivated();
    state.timers.advance(milliseconds(59));
    EXPECT_EQ(view->activeVerticalWindowID(), 101u);
    state.timers.advance(milliseconds(1));
    EXPECT_EQ(view->activeVerticalWindowID(), 131u);
    EXPECT_EQ(list->row(state.apps[0].id)->currentWindowIDs(), QList<quint32>{});
    EXPECT_EQ(list->row(state.apps[2].id)->currentWindowIDs(), (QList<quint32>{131}));

    // A frontmost application that is not listed, or listed without windows, clears it at once.
    for (const QString& bundle : {QStringLiteral("com.example.Unlisted"), QStringLiteral("com.apple.mail")}) {
        state.frontmost = QStringLiteral("com.apple.Terminal");
        Q_EMIT state.windowStackingChanged();
        state.timers.runDue();
        ASSERT_EQ(view->activeVerticalWindowID(), 131u);
        state.frontmost = bundle;
        Q_EMIT state.applicationActivated();
        EXPECT_EQ(view->activeVerticalWindowID(), std::nullopt) << bundle.toStdString();
        EXPECT_EQ(list->row(state.apps[2].id)->currentWindowIDs(), QList<quint32>{});
    }
}

TEST_F(RunningAppsViewTest, AWindowRaisedFromTheToolbarTrayIsLookedUpAgain80MillisecondsLater)
{
    using std::chrono::milliseconds;
    state.frontmost = QStringLiteral("com.apple.Safari");
    state.frontWindow = 101;
    feed();
    // The list and the toolbar above it: two views over one state, as the panel builds them.
    auto* list = make(RunningAppsContentScope::verticalOnly);
    auto* bar = make(RunningAppsContentScope::verticalToolbar);
    ASSERT_NE(bar->verticalToolbar(), nullptr);
    state.timers.runDue();
    ASSERT_EQ(list->activeVerticalWindowID(), 101u);
    const qsizetype queries = state.windowQueries.size();

    // Terminal's window comes forward from the tray; the workspace tells of no activation here.
    PanelListGroup group;
    group.id = QStringLiteral("w:terminal");
    group.appID = state.apps[2].id;
    group.window = state.apps[2].windows.first();
    state.frontmost = QStringLiteral("com.apple.Terminal");
    state.frontWindow = 131;
    bar->verticalToolbar()->selectBarGroup(group);
    ASSERT_EQ(state.activatedWindows, (QList<quint32>{131}));
    state.timers.advance(milliseconds(79));
    ASSERT_EQ(state.windowQueries.size(), queries);
    EXPECT_EQ(list->activeVerticalWindowID(), 101u);
    state.timers.advance(milliseconds(1));
    ASSERT_EQ(state.windowQueries.size(), queries + 1);
    EXPECT_EQ(state.windowQueries.last(), (QSet<quint32>{131}));
    EXPECT_EQ(list->activeVerticalWindowID(), 131u);

    // A browser's group comes forward the way the Dock brings it: no lookup of its own.
    group.appID = state.apps[0].id;
    group.window = state.apps[0].windows.first();
    state.browsers.insert(state.apps[0].id);
    bar->verticalToolbar()->selectBarGroup(group);
    state.timers.advance(milliseconds(200));
    EXPECT_EQ(state.windowQueries.size(), queries + 1);
}

TEST_F(RunningAppsViewTest, StaleActiveWindowAnswersAreDropped)
{
    using std::chrono::milliseconds;
    state.frontmost = QStringLiteral("com.apple.Safari");
    state.frontWindow = 101;
    state.queryTime = milliseconds(100);
    feed();
    auto* view = make(RunningAppsContentScope::verticalOnly);
    state.timers.advance(milliseconds(100));
    ASSERT_EQ(view->activeVerticalWindowID(), 101u);

    // Terminal, then, before its answer arrives, Safari again: only Safari's answer counts.
    state.frontmost = QStringLiteral("com.apple.Terminal");
    state.frontWindow = 131;
    Q_EMIT state.applicationActivated();
    state.timers.advance(milliseconds(60 + 50));
    state.frontmost = QStringLiteral("com.apple.Safari");
    state.frontWindow = 101;
    Q_EMIT state.applicationActivated();
    state.frontWindow = 131; // what Terminal's pending query reports
    state.timers.advance(milliseconds(50));
    EXPECT_EQ(view->activeVerticalWindowID(), 101u);
    state.frontWindow = 101;
    state.timers.advance(milliseconds(200));
    EXPECT_EQ(view->activeVerticalWindowID(), 101u);
    EXPECT_EQ(state.windowQueries.size(), 3);

    // The frontmost application changed without a notice while asking: the answer is dropped.
    state.frontmost = QStringLiteral("com.apple.Terminal");
    state.frontWindow = 131;
    Q_EMIT state.applicationActivated();
    state.timers.advance(milliseconds(60 + 50));
    state.frontmost = QStringLiteral("com.apple.Safari");
    state.timers.advance(milliseconds(50));
    EXPECT_EQ(view->activeVerticalWindowID(), 101u);

    // A hidden list drops its pending answer and asks nothing until it shows again.
    state.frontmost = QStringLiteral("com.apple.Terminal");
    Q_EMIT state.applicationActivated();
    state.timers.advance(milliseconds(60 + 50));
    view->hide();
    state.timers.advance(milliseconds(50));
    EXPECT_EQ(view->activeVerticalWindowID(), 101u);
    const auto asked = state.windowQueries.size();
    Q_EMIT state.applicationActivated();
    Q_EMIT state.windowStackingChanged();
    state.timers.advance(milliseconds(500));
    EXPECT_EQ(state.windowQueries.size(), asked);
    view->show();
    state.timers.advance(milliseconds(100));
    EXPECT_EQ(view->activeVerticalWindowID(), 131u);
}

TEST_F(RunningAppsViewTest, OnlyTheListScopesLookForTheActiveWindow)
{
    state.frontmost = QStringLiteral("com.apple.Safari");
    state.frontWindow = 101;
    feed();
    for (auto scope : {RunningAppsContentScope::horizontalOnly, RunningAppsContentScope::verticalToolbar}) {
        auto* view = make(scope);
        view->refreshActiveVerticalWindow(model.verticalApps(), 0);
        state.timers.runDue();
        EXPECT_EQ(view->activeVerticalWindowID(), std::nullopt);
    }
    EXPECT_TRUE(state.windowQueries.isEmpty());
}

TEST(RunningAppsMetrics, IconSizeAndFontsFollowTheirClamps)
{
    EXPECT_EQ(RunningAppsMetrics::clampedIconSize(10), 22);
    EXPECT_EQ(RunningAppsMetrics::clampedIconSize(80), 64);
    EXPECT_EQ(RunningAppsMetrics::clampedIconSize(std::numeric_limits<double>::infinity()), 34);
    EXPECT_EQ(RunningAppsMetrics::primaryFontSize(8), 10);
    EXPECT_EQ(RunningAppsMetrics::secondaryFontSize(8), 9);
    EXPECT_EQ(RunningAppsMetrics::secondaryFontSize(14), 13);
}

// An icon that has only smaller pictures is grown once to the drawn size, so that the tiles' paints
// draw it unscaled (a scaled draw hands its rows to Qt's paint threads on every paint).
TEST(RunningAppsMetrics, AnIconOfOnlySmallerPicturesIsGrownToTheDrawnSize)
{
    struct Case {
        QSize picture;
        double side;
        double ratio;
        QSize expected;
    } const cases[] = {
        {{32, 32}, 43.92, 1, {44, 44}},
        {{32, 32}, 43.92, 2, {88, 88}},
        {{32, 16}, 43.92, 1, {44, 22}},
        {{64, 64}, 43.92, 1, {44, 44}}, // a larger picture is only made smaller
        {{44, 44}, 43.92, 1, {44, 44}},
        {{48, 20}, 43.92, 1, {44, 18}}, // one side already as large: kept as the icon gives it
    };
    for (const Case& c : cases) {
        QPixmap picture(c.picture);
        picture.fill(Qt::blue);
        RunningAppInfo app;
        app.icon = QIcon(picture);
        const std::optional<QPixmap> drawn = RunningAppsMetrics::iconPixmap(app, c.side, c.ratio);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->size(), c.expected) << c.picture.width() << "x" << c.picture.height() << " at " << c.ratio;
        EXPECT_EQ(drawn->devicePixelRatio(), c.ratio);
        EXPECT_EQ(drawn->toImage().pixelColor(drawn->width() / 2, drawn->height() / 2), QColor(Qt::blue));
        if (c.picture.width() == c.picture.height()) {
            QImage canvas(QSize(100, 100) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(c.ratio);
            QPainter painter(&canvas);
            EXPECT_TRUE(AppIconPainter::exactPixmapTarget(painter, QRectF(3.5, 3.5, c.side, c.side), *drawn)) << c.ratio;
        }
    }
    RunningAppInfo without;
    EXPECT_FALSE(RunningAppsMetrics::iconPixmap(without, 43.92, 1));
}
