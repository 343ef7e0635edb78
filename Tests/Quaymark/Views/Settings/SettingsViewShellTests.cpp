// The settings window's root view: which page shows under which header, the sidebar leaving while
// a permission flow is shown and the flow ending with the page, the two reveal requests served
// on their own page only, the window's events, the sheets and the alerts.
#include "Quaymark/Views/Settings/SettingsViewFixture.hpp"

#include "Support/Settings/SettingsChromeSidebar.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quaymark;
using namespace quaymark::settings_view_test;
using namespace std::chrono_literals;

namespace {

// A page with an anchor well below its top, so scrolling to it moves the column.
QWidget* tallPage(const QString& anchor)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* filler = new QWidget(page);
    filler->setFixedHeight(2000);
    layout->addWidget(filler);
    auto* marker = new QLabel(QStringLiteral("anchor"), page);
    marker->setObjectName(anchor);
    layout->addWidget(marker);
    auto* rest = new QWidget(page);
    rest->setFixedHeight(1000);
    layout->addWidget(rest);
    return page;
}

struct ShellTest : SettingsViewFixture {
    int scrollValue() { return view->findChild<QScrollArea*>(QStringLiteral("SettingsPageScroll"))->verticalScrollBar()->value(); }
    bool sidebarShown() { return view->findChild<SettingsChromeSidebar*>()->isVisibleTo(view); }
    bool sidebarDividerShown() { return view->findChild<QWidget*>(QStringLiteral("SettingsSidebarDivider"))->isVisibleTo(view); }
    void registerTallPages()
    {
        registry.pages[SettingsCategory::advanced] = [](SettingsView&) { return tallPage(SettingsView::autoQuitSectionAnchor); };
        registry.pages[SettingsCategory::dock] = [](SettingsView&) { return tallPage(SettingsView::playerSectionAnchor); };
        registry.pages[SettingsCategory::general] = [](SettingsView&) { return tallPage(QStringLiteral("general.bottom")); };
    }
};

TEST_F(ShellTest, PageContentFollowsTheFeatureSwitchExceptOnTheBrowserPage)
{
    for (const SettingsCategory c : {SettingsCategory::dock, SettingsCategory::browser, SettingsCategory::general})
        registry.pages[c] = [](SettingsView&) { return new QLabel(QStringLiteral("content")); };
    const struct {
        const char* name;
        SettingsCategory category;
        bool showShortcuts, showRunningApps, browserModule;
        bool contentShown;
    } cases[] = {
        {"Dock with both parts off shows only its header", SettingsCategory::dock, false, false, true, false},
        {"Dock with the shortcuts on", SettingsCategory::dock, true, false, true, true},
        {"Dock with the running apps on", SettingsCategory::dock, false, true, true, true},
        {"Browser with its module off still shows its content", SettingsCategory::browser, true, true, false, true},
        {"General has no switch", SettingsCategory::general, false, false, false, true},
    };
    makeView();
    for (const auto& c : cases) {
        view->updateSetting([&](AppSettings& s) {
            s.showShortcuts = c.showShortcuts;
            s.showRunningApps = c.showRunningApps;
        });
        configuration.set(c.browserModule, QStringLiteral("Quaymark.browserModuleEnabled"));
        navigation.setSelectedCategory(SettingsCategory::about);
        view->setSelectedCategory(c.category);
        EXPECT_EQ(view->selectedPageContent() != nullptr, c.contentShown) << c.name;
    }
}

TEST_F(ShellTest, TheDockSwitchTurnsBothPartsOnAndShowsThePage)
{
    registry.pages[SettingsCategory::dock] = [](SettingsView&) { return new QLabel(QStringLiteral("dock")); };
    makeView();
    view->updateSetting([](AppSettings& s) {
        s.showShortcuts = false;
        s.showRunningApps = false;
    });
    view->setSelectedCategory(SettingsCategory::dock);
    ASSERT_EQ(view->selectedPageContent(), nullptr);
    ASSERT_FALSE(view->featureBinding(SettingsCategory::dock)->get());
    view->featureBinding(SettingsCategory::dock)->set(true);
    EXPECT_TRUE(state->settings().showShortcuts);
    EXPECT_TRUE(state->settings().showRunningApps);
    EXPECT_NE(view->selectedPageContent(), nullptr) << "shown at once";
    // Turned off elsewhere (the panel's own settings): the content goes while the page shows.
    view->updateSetting([](AppSettings& s) {
        s.showShortcuts = false;
        s.showRunningApps = false;
    });
    EXPECT_EQ(view->selectedPageContent(), nullptr);
}

TEST_F(ShellTest, AdvancedAndCreditsStackTheirSectionsFurtherApart)
{
    const auto stacked = [](SettingsView&) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setSpacing(3);
        layout->addWidget(new QLabel(QStringLiteral("a")));
        layout->addWidget(new QLabel(QStringLiteral("b")));
        return page;
    };
    const struct {
        SettingsCategory category;
        int spacing;
    } cases[] = {{SettingsCategory::advanced, 48}, {SettingsCategory::acknowledgements, 32}, {SettingsCategory::about, 3}};
    for (const auto& c : cases)
        registry.pages[c.category] = stacked;
    makeView();
    for (const auto& c : cases) {
        view->setSelectedCategory(c.category);
        ASSERT_NE(view->selectedPageContent(), nullptr);
        EXPECT_EQ(view->selectedPageContent()->layout()->spacing(), c.spacing) << toRaw(c.category).toStdString();
    }
}

TEST_F(ShellTest, TaskModeHidesTheSidebarAndLeavingThePageEndsTheFlow)
{
    makeView();
    EXPECT_TRUE(sidebarShown());
    blockOnAccessibility();
    ASSERT_TRUE(flow->presentation().has_value());
    EXPECT_FALSE(view->isPermissionTaskMode()) << "only on the Permissions page";
    EXPECT_TRUE(sidebarShown());

    const qint64 generation = flow->refreshGeneration();
    view->setSelectedCategory(SettingsCategory::permissions);
    EXPECT_TRUE(view->isPermissionTaskMode());
    EXPECT_FALSE(sidebarShown());
    EXPECT_FALSE(sidebarDividerShown());

    QSignalSpy changes(view, &SettingsView::selectedCategoryChanged);
    view->setSelectedCategory(SettingsCategory::general);
    EXPECT_FALSE(flow->presentation().has_value());
    EXPECT_FALSE(flow->pendingRequest().has_value());
    EXPECT_EQ(flow->refreshGeneration(), generation + 1) << "a check still running is dropped";
    EXPECT_TRUE(sidebarShown());
    EXPECT_TRUE(sidebarDividerShown());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<SettingsCategory>(), SettingsCategory::permissions);
    EXPECT_EQ(changes[0][1].value<SettingsCategory>(), SettingsCategory::general);
}

TEST_F(ShellTest, AFlowEndedOnThePageBringsTheSidebarBack)
{
    makeView();
    blockOnAccessibility();
    view->setSelectedCategory(SettingsCategory::permissions);
    ASSERT_FALSE(sidebarShown());
    flow->cancelPendingRequest();
    EXPECT_TRUE(sidebarShown());
    EXPECT_EQ(view->selectedCategory(), SettingsCategory::permissions);
}

TEST_F(ShellTest, AnAutoQuitRevealOnItsPageScrollsTwiceThenClears)
{
    registerTallPages();
    navigation.setSelectedCategory(SettingsCategory::advanced);
    state->setRevealsAutoQuitHistory(true);
    makeView();
    EXPECT_EQ(scrollValue(), 0);
    advance(160ms);
    EXPECT_GT(scrollValue(), 1000) << "the first scroll at 0.15 s";
    EXPECT_TRUE(state->revealsAutoQuitHistory()) << "kept until the second";
    advance(400ms);
    EXPECT_FALSE(state->revealsAutoQuitHistory());
}

TEST_F(ShellTest, ARevealRequestWaitsForItsPage)
{
    registerTallPages();
    makeView();
    const struct {
        const char* name;
        SettingsCategory page;
        std::function<void(bool)> request;
        std::function<bool()> requested;
    } cases[] = {
        {"blocked players", SettingsCategory::dock, [this](bool on) { state->setRevealsBlockedPlayerSources(on); },
         [this] { return state->revealsBlockedPlayerSources(); }},
        {"auto-quit history", SettingsCategory::advanced, [this](bool on) { state->setRevealsAutoQuitHistory(on); },
         [this] { return state->revealsAutoQuitHistory(); }},
    };
    for (const auto& c : cases) {
        view->setSelectedCategory(SettingsCategory::general);
        c.request(true);
        advance(1000ms);
        EXPECT_TRUE(c.requested()) << c.name << ": made on another page, it stays";
        EXPECT_EQ(scrollValue(), 0) << c.name;

        // Chosen, then left before the request was served: it still waits.
        view->setSelectedCategory(c.page);
        advance(100ms);
        view->setSelectedCategory(SettingsCategory::general);
        advance(1000ms);
        EXPECT_TRUE(c.requested()) << c.name << ": left within 0.5 s, not served";

        view->setSelectedCategory(c.page);
        advance(600ms);
        EXPECT_FALSE(c.requested()) << c.name;
        EXPECT_GT(scrollValue(), 1000) << c.name;
    }
}

TEST_F(ShellTest, ShowingTheWindowRefreshesItsStateOnceInOrder)
{
    QStringList calls;
    services.loginItemEnabled = [&] {
        calls << QStringLiteral("login");
        return false;
    };
    services.refreshDockAutoHide = [&] { calls << QStringLiteral("dock"); };
    std::function<void()> answerHealth;
    services.checkBackgroundActivityHealth = [&](std::function<void()> done) {
        calls << QStringLiteral("health");
        answerHealth = std::move(done);
    };
    registry.attachments.push_back([&](SettingsView& v) {
        QObject::connect(&v, &SettingsView::shown, [&] { calls << QStringLiteral("shown"); });
        QObject::connect(&v, &SettingsView::backgroundActivityHealthChecked, [&] { calls << QStringLiteral("checked"); });
    });
    makeView(false);
    EXPECT_TRUE(calls.isEmpty()) << "nothing before the window shows";
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList({"login", "dock", "shown", "health"}));
    ASSERT_TRUE(answerHealth);
    answerHealth();
    EXPECT_EQ(calls.last(), QStringLiteral("checked"));
}

TEST_F(ShellTest, ActivationReactionsDependOnThePage)
{
    int dockRefreshes = 0;
    int loginReads = 0;
    services.refreshDockAutoHide = [&] { ++dockRefreshes; };
    services.loginItemEnabled = [&] {
        ++loginReads;
        return false;
    };
    makeView(false);
    QSignalSpy active(view, &SettingsView::programBecameActive);
    QSignalSpy launched(view, &SettingsView::applicationLaunchedOrActivated);
    const struct {
        SettingsCategory page;
        int dock, login;
        bool passesLaunches;
    } cases[] = {
        {SettingsCategory::general, 1, 1, false},
        {SettingsCategory::advanced, 1, 0, false},
        {SettingsCategory::permissions, 0, 0, true},
        {SettingsCategory::about, 0, 0, false},
    };
    for (const auto& c : cases) {
        view->setSelectedCategory(c.page);
        dockRefreshes = loginReads = 0;
        active.clear();
        launched.clear();
        view->noteProgramBecameActive();
        view->noteApplicationLaunchedOrActivated(QStringLiteral("com.apple.finder"));
        view->noteApplicationLaunchedOrActivated(QString());
        EXPECT_EQ(active.size(), 1);
        EXPECT_EQ(dockRefreshes, c.dock) << toRaw(c.page).toStdString();
        EXPECT_EQ(loginReads, c.login) << toRaw(c.page).toStdString();
        ASSERT_EQ(launched.size(), c.passesLaunches ? 1 : 0) << toRaw(c.page).toStdString();
        if (c.passesLaunches) {
            EXPECT_EQ(launched[0][0].toString(), QStringLiteral("com.apple.finder"));
        }
    }
}

TEST_F(ShellTest, WindowLayoutSettingsReachTheControllerOnlyWhenTheyChange)
{
    int applied = 0;
    services.applyWindowLayoutSettings = [&] { ++applied; };
    makeView();
    QSignalSpy changed(view, &SettingsView::changed);
    configuration.set(true, QStringLiteral("Quaymark.windowLayoutEnabled"));
    configuration.set(false, QStringLiteral("Quaymark.windowLayoutRemembersPositions"));
    configuration.set(true, QStringLiteral("Quaymark.windowLayoutShowsQuarters"));
    configuration.set(18.0, QStringLiteral("Quaymark.panelFontSize"));
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(changed.size(), 4) << "one announcement for each change of a setting";
}

TEST_F(ShellTest, SheetsFollowTheViewStateAndDismissingClearsIt)
{
    QStringList built;
    registry.permissionDetailsSheet = [&](SettingsView&, const QString& id) {
        built << id;
        return new QLabel(id);
    };
    registry.openSourceLicenseSheet = [&](SettingsView&, const QString& id) {
        built << id;
        return new QLabel(id);
    };
    makeView();
    const struct {
        const char* objectName;
        std::function<void(SettingsViewLocalState&, std::optional<QString>)> set;
        std::function<std::optional<QString>(const SettingsViewLocalState&)> get;
        QString id;
    } cases[] = {
        {"PermissionDetailsSheet", [](SettingsViewLocalState& l, std::optional<QString> v) { l.selectedPermissionDetails = v; },
         [](const SettingsViewLocalState& l) { return l.selectedPermissionDetails; }, QStringLiteral("accessibility")},
        {"OpenSourceLicenseSheet", [](SettingsViewLocalState& l, std::optional<QString> v) { l.selectedOpenSourceLicense = v; },
         [](const SettingsViewLocalState& l) { return l.selectedOpenSourceLicense; }, QStringLiteral("qcoro")},
    };
    for (const auto& c : cases) {
        built.clear();
        view->updateLocal([&](SettingsViewLocalState& l) { c.set(l, c.id); });
        view->updateLocal([](SettingsViewLocalState&) {});
        auto* sheet = view->findChild<QDialog*>(QString::fromLatin1(c.objectName));
        ASSERT_NE(sheet, nullptr) << c.objectName;
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(built, QStringList{c.id}) << "built once while it shows";
        sheet->reject();
        QCoreApplication::processEvents();
        EXPECT_FALSE(c.get(view->local()).has_value()) << c.objectName << ": dismissing empties the member";

        // Emptied by the page: the sheet goes.
        view->updateLocal([&](SettingsViewLocalState& l) { c.set(l, c.id); });
        QPointer<QDialog> again = view->findChild<QDialog*>(QString::fromLatin1(c.objectName));
        ASSERT_FALSE(again.isNull());
        view->updateLocal([&](SettingsViewLocalState& l) { c.set(l, std::nullopt); });
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(again.isNull() || !again->isVisible()) << c.objectName;
    }
}

TEST_F(ShellTest, AnAlertRunsTheChosenButtonsActionThenItsDismissal)
{
    makeView();
    QStringList trace;
    const auto present = [&] {
        return view->presentAlert(QStringLiteral("Turn off network access?"), QStringLiteral("Features that need it stop."),
                                  {{QStringLiteral("Cancel"), SettingsAlertButton::Role::cancel, [&] { trace << "cancel"; }},
                                   {QStringLiteral("Turn Off"), SettingsAlertButton::Role::destructive, [&] { trace << "off"; }}},
                                  [&] { trace << "dismissed"; });
    };
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        QStringList expected;
    } cases[] = {
        {"the destructive button", [](QMessageBox* box) { box->buttons().at(1)->click(); }, {"off", "dismissed"}},
        {"Escape picks the cancel button",
         [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, {"cancel", "dismissed"}},
    };
    for (const auto& c : cases) {
        trace.clear();
        QMessageBox* box = present();
        ASSERT_EQ(view->presentedAlert(), box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->buttons().size(), 2);
        c.answer(box);
        QCoreApplication::processEvents();
        EXPECT_EQ(trace, c.expected) << c.name;
        EXPECT_EQ(view->presentedAlert(), nullptr) << c.name;
    }

    trace.clear();
    present();
    QMessageBox* second = view->presentAlert(QStringLiteral("Import?"), QString(), {{QStringLiteral("OK"), {}, [&] { trace << "ok"; }}});
    EXPECT_EQ(trace, QStringList{"dismissed"}) << "the replaced alert is dismissed without an action";
    EXPECT_EQ(view->presentedAlert(), second);
}

TEST_F(ShellTest, ThePageColumnFillsTheRoomUpToItsWidthAndStaysLeading)
{
    registry.pages[SettingsCategory::general] = [](SettingsView&) { return new QLabel(QStringLiteral("short")); };
    makeView();
    const struct {
        int hostWidth;
        bool atMaximum;
    } cases[] = {{1600, true}, {760, false}};
    for (const auto& c : cases) {
        host.resize(c.hostWidth, 700);
        QCoreApplication::processEvents();
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("SettingsPageScroll"));
        auto* column = view->findChild<QWidget*>(QStringLiteral("SettingsPageColumn"));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->x(), 0) << c.hostWidth;
        // 760 for the content and 34 on each side.
        if (c.atMaximum) {
            EXPECT_EQ(column->width(), 760 + 2 * 34) << c.hostWidth;
        } else {
            EXPECT_EQ(column->width(), scroll->viewport()->width()) << c.hostWidth;
        }
        const QMargins margins = column->layout()->contentsMargins();
        EXPECT_EQ(margins, QMargins(34, 26, 34, 26));
    }
}

} // namespace
