#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Browsers/DemoBrowserProfile.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

// The tabs of the browsers read through Accessibility, and Dia's through its scripts, in the
// started program's list on the demo desktop: the central state's own refreshes read Edge's,
// Safari's and Dia's tab strips, the rows show
// under their windows, and a tab opened or closed in the browser follows within one read.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString safariBundle = QStringLiteral("com.apple.Safari");

class GenericTabRowsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
        if (changeDesktop)
            ASSERT_NO_FATAL_FAILURE(loadChangedDemoDesktop());
        else
            ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // A user who granted Full Disk Access: the browsers are unlocked.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    // The demo desktop with its description changed first (set before SetUp), beside the demo's own
    // icons and entries.
    std::function<void(QJsonObject&)> changeDesktop;
    void loadChangedDemoDesktop()
    {
        const QString demo = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo");
        QFile file(demo + QStringLiteral("/desktop.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
        changeDesktop(description);
        const QString folder = dir.filePath(QStringLiteral("demo"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : QDir(demo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name != QLatin1String("desktop.json")) {
                ASSERT_TRUE(QFile::link(demo + u'/' + name, folder + u'/' + name));
            }
        }
        QFile changed(folder + QStringLiteral("/desktop.json"));
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write(QJsonDocument(description).toJson());
        changed.close();
        log.mark();
        auto loaded = platform::SimulatedDesktop::fromFile(changed.fileName(), scheduler.clock());
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        platform = desktop->platform();
    }
    // One tick of the program's clock, with the reads it started back on the main thread.
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    template <typename Condition>
    bool ticksUntil(Condition condition, int ticks = 15)
    {
        for (int i = 0; i < ticks && !condition(); ++i)
            tick();
        return condition();
    }
    const RunningAppInfo* app(const QString& bundle) const
    {
        for (const RunningAppInfo& a : state->runningApps())
            if (a.bundleIdentifier == bundle && a.isRunning)
                return &a;
        return nullptr;
    }
    // The titles the simulated browser shows in a window-server window.
    QStringList browserTitles(quint32 window) const
    {
        QStringList titles;
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& tab : w->tabs)
                titles << tab.title;
        return titles;
    }
    QStringList rowTitles(const QString& bundle) const
    {
        QStringList titles;
        const RunningAppInfo* a = app(bundle);
        RunningAppListRow* row = a ? list->row(a->id) : nullptr;
        if (!row)
            return titles;
        for (QWidget* tabRow : row->genericTabRows())
            if (const auto* browserTabRow = qobject_cast<const BrowserTabRow*>(tabRow))
                titles << browserTabRow->drawn().title;
        return titles;
    }
    QStringList listedTitles(const QString& bundle) const
    {
        QStringList titles;
        if (const RunningAppInfo* a = app(bundle))
            for (const WindowInfo& window : a->windows)
                titles << browserTitles(window.id);
        return titles;
    }

    // The rows show the browser's tabs in order. Dia names the active tab of a private window
    // after the window, whose title carries the private-window suffix.
    bool rowsMatchBrowser(const QString& bundle) const
    {
        const QStringList rows = rowTitles(bundle);
        const QStringList listed = listedTitles(bundle);
        if (rows.isEmpty() || rows.size() != listed.size())
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!rows[i].startsWith(listed[i]))
                return false;
        return true;
    }

    std::string describe() const
    {
        QStringList parts;
        parts << QStringLiteral("maps %1").arg(state->genericTabsByWindowID().size());
        for (auto it = state->genericTabsByWindowID().cbegin(); it != state->genericTabsByWindowID().cend(); ++it)
            parts << QStringLiteral("w%1:%2").arg(it.key()).arg(it->allTabs().size());
        if (const RunningAppInfo* a = app(edgeBundle)) {
            for (const auto& w : a->windows) parts << QStringLiteral("edge window %1").arg(w.id);
            RunningAppListRow* row = list->row(a->id);
            parts << QStringLiteral("row %1 windows %2 sections %3").arg(row != nullptr).arg(row ? row->windowRows().size() : -1).arg(row ? row->sectionIDs().join(",") : QString());
        }
        parts << QStringLiteral("fda %1").arg(int(state->fullDiskAccessSnapshot().effectiveState));
        for (const auto& access : state->browserProgramAccessByID())
            parts << QStringLiteral("%1 %2").arg(access.programID).arg(int(access.state));
        return parts.join(QStringLiteral("; ")).toStdString() + " ";
    }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
};

} // namespace

TEST_F(GenericTabRowsStartup, EdgeSafariAndDiaTabsShowUnderTheirWindowsAndFollowTheBrowser)
{
    for (const QString& bundle : {edgeBundle, safariBundle, diaBundle}) {
        SCOPED_TRACE(bundle.toStdString());
        ASSERT_TRUE(ticksUntil([&] { return app(bundle) && !app(bundle)->windows.isEmpty(); })) << "the window scan lists its windows";
        ASSERT_TRUE(ticksUntil([&] { return rowsMatchBrowser(bundle); }))
            << describe() << "rows " << rowTitles(bundle).join(", ").toStdString() << " / browser " << listedTitles(bundle).join(", ").toStdString();
        for (const WindowInfo& window : app(bundle)->windows) {
            const auto tabs = state->genericTabs(window);
            ASSERT_TRUE(tabs.has_value());
            const auto* simulated = desktop->browserWindowFor(window.id);
            ASSERT_NE(simulated, nullptr);
            const QList<GenericTabInfo> all = tabs->allTabs();
            ASSERT_EQ(all.size(), simulated->tabs.size());
            for (qsizetype i = 0; i < all.size(); ++i) {
                EXPECT_EQ(all[i].index, i);
                EXPECT_EQ(all[i].isSelected, i + 1 == simulated->activeTabIndex) << all[i].title.toStdString();
            }
        }
    }

    // A tab opened, then one closed, in Safari's window.
    const quint32 safariWindow = app(safariBundle)->windows.first().id;
    platform::SimulatedTab opened;
    opened.id = QStringLiteral("99");
    opened.title = QStringLiteral("Release notes");
    opened.url = QStringLiteral("https://developer.example.com/notes");
    ASSERT_TRUE(desktop->addTab(safariWindow, opened));
    EXPECT_TRUE(ticksUntil([&] { return rowTitles(safariBundle).contains(opened.title); }, 5)) << "within one read, 4 s apart";
    ASSERT_TRUE(desktop->closeTab(app(safariBundle)->pid, QStringLiteral("2")));
    EXPECT_TRUE(ticksUntil([&] { return !rowTitles(safariBundle).contains(QStringLiteral("WebKit Blog")); }, 5));
    EXPECT_EQ(rowTitles(safariBundle), listedTitles(safariBundle));

    // Dia is read every second: a tab opened there shows at the next tick or the one after.
    const quint32 diaWindow = app(diaBundle)->windows.first().id;
    platform::SimulatedTab diaTab;
    diaTab.id = QStringLiteral("dia-new");
    diaTab.title = QStringLiteral("Sprint board");
    diaTab.url = QStringLiteral("https://tracker.example.com/board");
    ASSERT_TRUE(desktop->addTab(diaWindow, diaTab));
    EXPECT_TRUE(ticksUntil([&] { return rowTitles(diaBundle).contains(diaTab.title); }, 2)) << describe();
    EXPECT_TRUE(rowsMatchBrowser(diaBundle));
}

TEST_F(GenericTabRowsStartup, EdgesBackgroundTabsGetTheirIconsFromTheBrowsersHistoryByTitle)
{
    ASSERT_TRUE(ticksUntil([&] { return app(edgeBundle) && !app(edgeBundle)->windows.isEmpty(); }));
    // Edge's tab strip names its pages only; the program's icon service finds each page's address
    // by title in Edge's history and its icon in Edge's favicons (the demo home is written off the
    // main thread at start-up).
    const auto backgroundIcons = [&] {
        QStringList missing;
        int checked = 0;
        for (const WindowInfo& window : app(edgeBundle)->windows) {
            const auto* simulated = desktop->browserWindowFor(window.id);
            const auto tabs = state->genericTabs(window);
            if (!simulated || simulated->mode == QLatin1String("incognito"))
                continue;
            if (!tabs)
                return QStringList{QStringLiteral("no tabs read")};
            const QList<GenericTabInfo> all = tabs->allTabs();
            for (qsizetype i = 0; i < all.size() && i < simulated->tabs.size(); ++i) {
                if (all[i].isSelected || simulated->tabs[i].url.isEmpty())
                    continue;
                ++checked;
                if (all[i].iconData != DemoBrowserProfile::iconFor(simulated->tabs[i].url) || all[i].iconIsFallback)
                    missing << all[i].title;
            }
        }
        return checked > 0 ? missing : QStringList{QStringLiteral("no background tab")};
    };
    EXPECT_TRUE(ticksUntil([&] { return backgroundIcons().isEmpty(); }, 20))
        << backgroundIcons().join(", ").toStdString() << " " << describe();
}

namespace {

const QString firefoxBundle = QStringLiteral("org.mozilla.firefox");
constexpr qint32 firefoxPid = 1977;
constexpr quint32 firefoxWindow = 11901;

// Firefox running with one window of three tabs, none with a close button of its own (narrow
// tabs), and a tab strip that takes no selection.
class FirefoxTabCloseStartup : public GenericTabRowsStartup {
protected:
    FirefoxTabCloseStartup()
    {
        changeDesktop = [](QJsonObject& description) {
            QJsonArray applications = description.value(QStringLiteral("applications")).toArray();
            for (qsizetype i = 0; i < applications.size(); ++i) {
                QJsonObject app = applications[i].toObject();
                if (app.value(QStringLiteral("bundleIdentifier")).toString() != firefoxBundle)
                    continue;
                app.insert(QStringLiteral("pid"), firefoxPid);
                app.insert(QStringLiteral("launchDate"), QStringLiteral("2026-12-16T09:45:00Z"));
                app.insert(QStringLiteral("windows"), QJsonArray{QJsonObject{{"number", qint64(firefoxWindow)},
                                                                             {"bounds", QJsonArray{300, 100, 1100, 800}},
                                                                             {"space", 1}}});
                QJsonArray tabs;
                for (const auto& [id, title] : {std::pair{"f1", "Harbour Notes"}, {"f2", "Lighthouse Log"}, {"f3", "Tide Tables"}})
                    tabs.append(QJsonObject{{"id", id}, {"title", title}, {"url", QStringLiteral("https://%1.example/").arg(id)}});
                app.insert(QStringLiteral("browser"),
                           QJsonObject{{"kind", "other"},
                                       {"windows", QJsonArray{QJsonObject{{"id", "F1"}, {"window", qint64(firefoxWindow)}, {"activeTab", 1}, {"tabs", tabs}}}}});
                applications[i] = app;
            }
            description.insert(QStringLiteral("applications"), applications);
            QJsonArray order = description.value(QStringLiteral("windowOrder")).toArray();
            order.prepend(qint64(firefoxWindow));
            description.insert(QStringLiteral("windowOrder"), order);
        };
    }
};

} // namespace

// The close of a background Firefox tab that cannot be brought to the front closes nothing (no
// close key reaches Firefox, which would close the tab in front) and says why beside its row.
TEST_F(FirefoxTabCloseStartup, ABackgroundTabThatCannotBeSelectedIsLeftOpenAndItsRowSaysWhy)
{
    ASSERT_TRUE(ticksUntil([&] { return rowTitles(firefoxBundle) == QStringList({"Harbour Notes", "Lighthouse Log", "Tide Tables"}); }))
        << describe() << "rows " << rowTitles(firefoxBundle).join(", ").toStdString();
    auto traits = desktop->browserBehavior().traits(firefoxPid);
    traits.tabButtonsHaveCloseButtons = false;
    traits.ignoresTabPress = traits.ignoresTabValue = true;
    desktop->browserBehavior().setTraits(firefoxPid, traits);

    const auto tabRow = [&](const QString& title) -> BrowserTabRow* {
        const RunningAppInfo* a = app(firefoxBundle);
        RunningAppListRow* row = a ? list->row(a->id) : nullptr;
        if (row)
            for (QWidget* widget : row->genericTabRows())
                if (auto* found = qobject_cast<BrowserTabRow*>(widget); found && found->drawn().title == title)
                    return found;
        return nullptr;
    };
    BrowserTabRow* background = tabRow(QStringLiteral("Lighthouse Log"));
    ASSERT_NE(background, nullptr);
    ASSERT_FALSE(background->isActiveTab());
    // What the row's close button and its menu's Close Tab ask of the program.
    state->close(background->genericIdentity()->tab);
    const QString why = QStringLiteral("The browser didn't switch to this tab, so it wasn't closed");
    EXPECT_TRUE(ticksUntil([&] {
        BrowserTabRow* now = tabRow(QStringLiteral("Lighthouse Log"));
        return now && now->drawn().note == why;
    })) << describe();
    BrowserTabRow* noted = tabRow(QStringLiteral("Lighthouse Log"));
    ASSERT_NE(noted, nullptr);
    EXPECT_TRUE(noted->drawn().tooltip.value_or(QString()).endsWith(why));
    EXPECT_EQ(tabRow(QStringLiteral("Harbour Notes"))->drawn().note, std::nullopt);
    EXPECT_EQ(browserTitles(firefoxWindow), QStringList({"Harbour Notes", "Lighthouse Log", "Tide Tables"}));
    for (const auto& posted : desktop->keyEvents().posted())
        EXPECT_NE(posted.targetPid, firefoxPid) << "a key reached Firefox";
}
