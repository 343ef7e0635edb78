#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Trash/TrashShortcut.hpp"

#include "Platform/Workspace/ApplicationPresence.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace shortcut_launch_test {


class FakeTrashDrawer final : public TrashDrawerSeam {
public:
    bool visible = false;
    int shows = 0;
    int hides = 0;
    bool isVisible() const override { return visible; }
    void show() override
    {
        ++shows;
        visible = true;
    }
    void pauseAndHide() override
    {
        ++hides;
        visible = false;
    }
};

struct LaunchHarness {
    Harness h;
    std::shared_ptr<FakeTrashDrawer> drawer = std::make_shared<FakeTrashDrawer>();
    QList<QUrl> shownFolders;
    QList<QUrl> openedURLs;
    AppState* state = nullptr;

    LaunchHarness()
    {
        h.beforeCreate = [this](AppState::Environment& env) {
            env.seams.trashDrawer = drawer;
            env.openInFileManager = [this](const QUrl& url) {
                shownFolders.append(url);
                return true;
            };
        };
        state = &h.create();
        QObject::connect(h.desktop.get(), &platform::SimulatedDesktop::urlOpened, state,
                         [this](const QUrl& url, const QString&) { openedURLs.append(url); });
    }
};

ShortcutItem shortcut(const QString& value, ShortcutKind kind = ShortcutKind::url)
{
    ShortcutItem item = ShortcutItem::empty();
    item.value = value;
    item.kind = kind;
    return item;
}

RunningAppInfo app(const QString& name, std::optional<QString> bundleIdentifier, std::optional<QString> bundlePath)
{
    RunningAppInfo info;
    info.name = name;
    info.bundleIdentifier = std::move(bundleIdentifier);
    if (bundlePath)
        info.bundleURL = QUrl::fromLocalFile(*bundlePath);
    info.id = info.bundleIdentifier && !info.bundleIdentifier->isEmpty()
                  ? QStringLiteral("bundle:") + *info.bundleIdentifier
                  : QStringLiteral("path:") + bundlePath.value_or(QString());
    info.isRunning = false;
    return info;
}


TEST(AppStateLaunch, TheTrashShortcutOpensTheDrawerOnceOrTheFolderFromTheUncommonGroup)
{
    struct Case {
        const char* name;
        ShortcutItem item;
    };
    ShortcutItem byAddress = shortcut(QStringLiteral("quaymark://trash"), ShortcutKind::scheme);
    ShortcutItem byIdentity = shortcut(QStringLiteral("anything"), ShortcutKind::scheme);
    byIdentity.id = TrashShortcut::id;
    for (const Case& c : {Case{"built-in id", byIdentity}, Case{"address with another id", byAddress}}) {
        LaunchHarness l;
        l.state->launch(c.item);
        EXPECT_EQ(l.drawer->shows, 1) << c.name;
        l.state->launch(c.item);
        EXPECT_EQ(l.drawer->shows, 1) << c.name << ": a visible drawer stays as it is";
        EXPECT_TRUE(l.shownFolders.isEmpty()) << c.name;
        EXPECT_TRUE(l.openedURLs.isEmpty()) << c.name << ": the address is never handed to the workspace";

        // In the uncommon group (by the built-in id, whatever the clicked item's id): the folder.
        l.state->setShortcutUncommon(true, TrashShortcut::id);
        l.state->launch(c.item);
        EXPECT_EQ(l.drawer->hides, 1) << c.name << ": the drawer goes away first";
        waitUntil([&] { return !l.shownFolders.isEmpty(); });
        ASSERT_EQ(l.shownFolders.size(), 1) << c.name;
        const QUrl expected = QDir(l.h.folder.filePath("Trash/files")).exists()
                                  ? QUrl::fromLocalFile(l.h.folder.filePath("Trash/files"))
                                  : QUrl(QStringLiteral("trash:///"));
        EXPECT_EQ(l.shownFolders.first(), expected) << c.name;
    }
    ShortcutItem lookalike = shortcut(QStringLiteral("quaymark://Trash"), ShortcutKind::scheme);
    LaunchHarness l;
    l.state->launch(lookalike);
    EXPECT_EQ(l.drawer->shows, 0) << "the address is compared exactly";
}

TEST(AppStateLaunch, OpeningTheTrashShowsItsFolderOrReportsThatItCouldNot)
{
    LaunchHarness l;
    QDir().mkpath(l.h.folder.filePath("Trash/files"));
    l.state->openTrash();
    waitUntil([&] { return !l.shownFolders.isEmpty(); });
    ASSERT_EQ(l.shownFolders.size(), 1);
    EXPECT_EQ(l.shownFolders.first(), QUrl::fromLocalFile(l.h.folder.filePath("Trash/files")));
    EXPECT_EQ(l.h.reads->trashReads.size(), 1u) << "shown: the summary is read again";

    QStringList alerts;
    Harness failing;
    failing.beforeCreate = [&](AppState::Environment& env) {
        env.openInFileManager = [](const QUrl&) { return false; };
        env.applicationPresence = std::make_shared<platform::InMemoryApplicationPresence>();
        env.runModalAlert = [&](QMessageBox& box) {
            alerts.append(box.text());
            return 0;
        };
    };
    AppState& state = failing.create();
    state.openTrash();
    waitUntil([&] { return !alerts.isEmpty(); });
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Couldn\u2019t Open Trash")});
    EXPECT_TRUE(failing.reads->trashReads.empty()) << "the summary stays as it was";
}

TEST(AppStateLaunch, OtherShortcutsWithoutAnOpenTabGoToTheirTarget)
{
    LaunchHarness l;
    l.state->launch(shortcut(QStringLiteral("example.com/docs")));
    l.state->launch(shortcut(QStringLiteral("  mailto:someone@example.com ")));
    l.state->launch(shortcut(QStringLiteral("   ")));
    waitUntil([&] { return l.openedURLs.size() >= 2; });
    // Each launch resolves its target on its own: the two may finish in either order.
    QStringList opened;
    for (const QUrl& url : std::as_const(l.openedURLs))
        opened.append(url.toString());
    opened.sort();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.com/docs"), QStringLiteral("mailto:someone@example.com")}));
    EXPECT_EQ(l.drawer->shows, 0);
}

TEST(AppStateKeptApps, KeepingMovesToTheEndStoppingRemovesEveryEntryAndBothAreSaved)
{
    Harness h;
    AppState& state = h.create();
    const RunningAppInfo notes = app("Notes", QStringLiteral("org.example.Notes"), QStringLiteral("/opt/apps/Notes.app"));
    const RunningAppInfo tool = app("Tool", std::nullopt, QStringLiteral("/opt/apps/Tool.app"));
    const RunningAppInfo noBundle = app("Script", std::nullopt, std::nullopt);

    int rebuilds = state.runningAppsValues().rebuildCount;
    state.setKeptInDock(true, notes);
    state.setKeptInDock(true, tool);
    state.setKeptInDock(true, notes);
    ASSERT_EQ(state.keptApps().size(), 2);
    EXPECT_EQ(state.keptApps()[0].name, "Tool");
    EXPECT_EQ(state.keptApps()[0].appID(), "path:/opt/apps/Tool.app");
    EXPECT_FALSE(state.keptApps()[0].bundleIdentifier.has_value());
    EXPECT_EQ(state.keptApps()[1].name, "Notes") << "kept again: moved to the end";
    EXPECT_EQ(state.runningAppsValues().rebuildCount, rebuilds + 3);
    const auto listed = std::find_if(state.runningApps().cbegin(), state.runningApps().cend(),
                                     [](const RunningAppInfo& a) { return a.id == "bundle:org.example.Notes"; });
    ASSERT_NE(listed, state.runningApps().cend()) << "a kept application is listed while it does not run";
    EXPECT_TRUE(listed->isKeptInDock);

    rebuilds = state.runningAppsValues().rebuildCount;
    state.setKeptInDock(true, noBundle);
    EXPECT_EQ(state.keptApps().size(), 2) << "nothing to keep without a bundle";
    EXPECT_EQ(state.runningAppsValues().rebuildCount, rebuilds) << "and no refresh";

    state.setKeptInDock(false, tool);
    EXPECT_EQ(state.keptApps().size(), 1);

    h.reopenStores();
    AppState& restarted = h.create();
    ASSERT_EQ(restarted.keptApps().size(), 1);
    EXPECT_EQ(restarted.keptApps()[0].appID(), "bundle:org.example.Notes");
}

TEST(AppStateKeptApps, OneRemovalTakesEveryEntryOfTheApplication)
{
    Harness h;
    // An edited configuration that keeps one application twice.
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.keptApps = {KeptDockApp{"Notes", QStringLiteral("org.example.Notes"), "/opt/apps/Notes.app"},
                      KeptDockApp{"Other", std::nullopt, "/opt/apps/Other.app"},
                      KeptDockApp{"Notes copy", QStringLiteral("org.example.Notes"), "/home/user/Notes.app"}};
    });
    AppState& state = h.create();
    ASSERT_EQ(state.keptApps().size(), 3);
    state.setKeptInDock(false, app("Notes", QStringLiteral("org.example.Notes"), std::nullopt));
    ASSERT_EQ(state.keptApps().size(), 1);
    EXPECT_EQ(state.keptApps()[0].name, "Other");
    EXPECT_EQ(h.configuration->configuration().keptApps, state.keptApps());
}

TEST(AppStateUncommonShortcuts, MarkingTwiceIsMarkingOnceAndTheMarkSurvivesARestart)
{
    Harness h;
    AppState& state = h.create();
    const QUuid id = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    SignalCounter published(&state, &AppState::uncommonShortcutIDsChanged);
    state.setShortcutUncommon(true, id);
    state.setShortcutUncommon(true, other);
    const QuaymarkConfiguration afterFirst = h.configuration->configuration();
    state.setShortcutUncommon(true, id);
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(h.configuration->configuration().uncommonShortcutIDs, afterFirst.uncommonShortcutIDs);
    state.setShortcutUncommon(false, other);
    state.setShortcutUncommon(false, other);
    EXPECT_EQ(published.count(), 3);

    h.reopenStores();
    AppState& restarted = h.create();
    EXPECT_EQ(restarted.uncommonShortcutIDs(), QSet<QUuid>{id});
}

TEST(AppStatePanelContent, WithThePlayerOffThePanelRefreshLeavesThePlayerAlone)
{
    for (const bool showPlayer : {false, true}) {
        Harness h;
        AppState& state = h.create();
        AppSettings settings = state.settings();
        settings.showPlayer = showPlayer;
        state.setSettings(settings);
        const int before = h.player->refreshes;
        state.refreshPanelContent(false);
        EXPECT_EQ(h.player->refreshes, before + (showPlayer ? 1 : 0)) << showPlayer;
        EXPECT_EQ(h.reads->trashReads.size(), 1u) << showPlayer;
        EXPECT_EQ(h.reads->volumeReads.size(), 1u) << showPlayer;
    }
}

} // namespace shortcut_launch_test
