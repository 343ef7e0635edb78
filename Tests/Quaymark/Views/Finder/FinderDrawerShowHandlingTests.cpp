#include "Views/Finder/FinderDrawerShowHandling.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using Handling = FinderDrawerShowHandling;
using Opening = Handling::Opening;

const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

FinderDrawerRecentVisit visit(const QString& path, qint64 secondsAgo)
{
    return {path, kNow.addSecs(-secondsAgo)};
}

TEST(FinderDrawerShowHandling, AutoRestoreHoldsForTheNewestUnsuppressedVisitWithinHalfAnHour)
{
    const struct {
        const char* name;
        QList<FinderDrawerRecentVisit> entries;
        std::optional<FinderDrawerRecentVisit> suppressed;
        bool restores;
    } cases[] = {
        {"29 minutes ago", {visit("/a", 29 * 60)}, std::nullopt, true},
        {"exactly 1800 s ago", {visit("/a", 1800)}, std::nullopt, true},
        {"31 minutes ago", {visit("/a", 31 * 60)}, std::nullopt, false},
        {"no entry", {}, std::nullopt, false},
        {"the newest is suppressed", {visit("/a", 60), visit("/b", 30)}, visit("/a", 60), false},
        {"an older one is suppressed", {visit("/a", 60), visit("/b", 90)}, visit("/b", 90), true},
        {"only the newest counts", {visit("/a", 3600), visit("/b", 10)}, std::nullopt, false},
        {"a visit in the future", {visit("/a", -60)}, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Handling::shouldAutoRestore(c.entries, c.suppressed, kNow), c.restores) << c.name;
}

TEST(FinderDrawerShowHandling, WillShowChoosesWhatTheDrawerOpensOn)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/Projects"));
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/u/Projects/a.txt"));
    const auto input = [](bool tiled, bool unfolding, bool inLink, QList<FinderDrawerRecentVisit> valid) {
        Handling::WillShowInput in;
        in.foldersAreTiled = tiled;
        in.isUnfolding = unfolding;
        in.isInLinkMode = inLink;
        in.validEntries = std::move(valid);
        in.now = kNow;
        return in;
    };
    Handling::WillShowInput fromShortcut = input(true, false, false, {visit("/r", 10)});
    fromShortcut.linkModeFolderURL = folder;
    fromShortcut.linkModeFileURL = file;

    const struct {
        const char* name;
        Handling::WillShowInput in;
        Opening opening;
        bool leavesLinkMode;
    } cases[] = {
        {"a fresh visit in the tiled layout", input(true, false, false, {visit("/r", 29 * 60)}), Opening::recentFolder, false},
        {"a stale visit", input(true, false, false, {visit("/r", 31 * 60)}), Opening::rootFolders, false},
        {"a deleted folder left no valid entry", input(true, false, false, {}), Opening::rootFolders, false},
        {"the folded layout", input(false, false, false, {visit("/r", 10)}), Opening::unchanged, false},
        {"while unfolding", input(true, true, false, {visit("/r", 10)}), Opening::unchanged, false},
        {"a shortcut never restores", fromShortcut, Opening::linkFolder, false},
        {"the next ordinary opening leaves link mode", input(true, false, true, {}), Opening::rootFolders, true},
        {"leaving link mode in the folded layout", input(false, false, true, {}), Opening::unchanged, true},
    };
    for (const auto& c : cases) {
        const Handling::WillShowPlan plan = Handling::willShow(c.in);
        EXPECT_EQ(plan.opening, c.opening) << c.name;
        EXPECT_EQ(plan.leavesLinkMode, c.leavesLinkMode) << c.name;
        EXPECT_EQ(plan.restoredEntry.has_value(), c.opening == Opening::recentFolder) << c.name;
    }
    const Handling::WillShowPlan link = Handling::willShow(fromShortcut);
    EXPECT_EQ(link.linkFolderURL, folder);
    EXPECT_EQ(link.linkFileURL, file);
    EXPECT_EQ(Handling::willShow(input(true, false, false, {visit("/r", 5), visit("/s", 1)})).restoredEntry,
              visit("/r", 5));
}

TEST(FinderDrawerShowHandling, DidShowLoadsTagsAndRefreshesByLayout)
{
    const struct {
        bool tiled, link, unfolding;
        Handling::DidShowPlan plan;
    } cases[] = {
        {true, false, false, {true, false, true}},
        {true, false, true, {true, false, false}},
        {false, false, false, {false, false, false}},
        {false, true, false, {true, true, false}},
        {true, true, false, {true, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Handling::didShow(c.tiled, c.link, c.unfolding), c.plan)
            << c.tiled << c.link << c.unfolding;
}

TEST(FinderDrawerShowHandling, FocusedContentHeightFollowsTheLayoutAndTheListing)
{
    const auto in = [](std::optional<double> body) {
        Handling::FocusedHeightInput input;
        input.foldersAreTiled = true;
        input.hasFocusedRootFolder = true;
        input.shownFolderHasItems = true;
        input.listBodyHeight = body;
        input.searchFieldHeight = 30;
        return input;
    };
    Handling::FocusedHeightInput folded = in(200);
    folded.foldersAreTiled = false;
    Handling::FocusedHeightInput link = folded;
    link.isInLinkMode = true;
    Handling::FocusedHeightInput unfolding = in(200);
    unfolding.isUnfolding = true;
    Handling::FocusedHeightInput noFocus = in(200);
    noFocus.hasFocusedRootFolder = false;
    Handling::FocusedHeightInput loading = in(200);
    loading.shownFolderHasItems = false;
    loading.shownFolderIsLoading = true;
    Handling::FocusedHeightInput emptyLoaded = in(std::nullopt);
    emptyLoaded.shownFolderHasItems = false;

    const struct {
        const char* name;
        Handling::FocusedHeightInput input;
        std::optional<double> height;
    } cases[] = {
        {"a listed body", in(200), 30 + 52 + 53 + 280 + 12},
        {"a short body", in(20), 30 + 52 + 53 + 108 + 12},
        {"no body", in(std::nullopt), 30 + 52 + 53 + 96 + 12},
        {"link mode leaves out the folder bar", link, 30 + 52 + 280 + 12},
        {"folded", folded, std::nullopt},
        {"unfolding", unfolding, std::nullopt},
        {"no focused folder", noFocus, std::nullopt},
        {"empty while loading", loading, std::nullopt},
        {"empty once loaded", emptyLoaded, 30 + 52 + 53 + 96 + 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Handling::focusedContentHeight(c.input), c.height) << c.name;
}

struct WidthLog {
    QStringList calls;
    FinderDrawerWidthCommands commands()
    {
        FinderDrawerWidthCommands widths;
        widths.setFocusedFolderWidth = [this](bool on) { calls << QStringLiteral("folder:%1").arg(on); };
        widths.setFocusedPreviewWidth = [this](bool on, bool animated) {
            calls << QStringLiteral("preview:%1:%2").arg(on).arg(animated);
        };
        return widths;
    }
};

FinderDrawerFocusState focusedState()
{
    FinderDrawerFocusState state;
    state.focusedRootFolderID = QStringLiteral("/home/u");
    state.navigationStacks.insert(QStringLiteral("/home/u"), {FinderDrawerFolder{}});
    state.focusedForwardStacks.insert(QStringLiteral("/home/u"), {FinderDrawerFolder{}});
    state.focusedPathStartURLs.insert(QStringLiteral("/home/u"), QUrl::fromLocalFile(QStringLiteral("/home/u")));
    state.selectedItemIDs = {QStringLiteral("/home/u/a")};
    state.hasSelection = true;
    return state;
}

TEST(FinderDrawerShowHandling, ExitingFocusedModeClearsTheStacksAndTurnsBothWidthsOff)
{
    FinderDrawerFocusState state = focusedState();
    WidthLog log;
    Handling::exitFocusedMode(state, log.commands());
    EXPECT_FALSE(state.focusedRootFolderID);
    EXPECT_TRUE(state.navigationStacks.isEmpty() && state.focusedForwardStacks.isEmpty());
    EXPECT_TRUE(state.focusedPathStartURLs.isEmpty() && state.selectedItemIDs.isEmpty());
    EXPECT_FALSE(state.hasSelection);
    EXPECT_EQ(log.calls, (QStringList{"folder:0", "preview:0:0"}));
}

TEST(FinderDrawerShowHandling, ResetForgetsAddedHiddenAndCustomOrderInTheConfiguration)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    store.updateConfiguration([](QuaymarkConfiguration& configuration) {
        configuration.finderDrawer.addedFolderPaths = {"/srv/a"};
        configuration.finderDrawer.hiddenFolderPaths = {"/home/u/Music"};
        configuration.finderDrawer.sidebarOrder = {"/srv/a", "/home/u"};
        configuration.finderDrawer.hasCustomSidebarOrder = true;
        configuration.finderDrawer.customTags = {QuaymarkFinderTag{QStringLiteral("Work"), 0}};
    });
    FinderDrawerFocusState state = focusedState();
    std::optional<QString> pending = QStringLiteral("/srv/a");
    WidthLog log;
    Handling::resetToDefault(store, state, pending, log.commands());

    const QuaymarkFinderDrawerConfiguration drawer = store.configuration().finderDrawer;
    EXPECT_TRUE(drawer.addedFolderPaths.isEmpty());
    EXPECT_TRUE(drawer.hiddenFolderPaths.isEmpty());
    EXPECT_TRUE(drawer.sidebarOrder.isEmpty());
    EXPECT_FALSE(drawer.hasCustomSidebarOrder);
    EXPECT_EQ(drawer.customTags.size(), 1); // other drawer settings stay
    EXPECT_FALSE(pending);
    EXPECT_FALSE(state.focusedRootFolderID);
    EXPECT_TRUE(state.navigationStacks.isEmpty() && state.selectedItemIDs.isEmpty());
    EXPECT_EQ(log.calls, (QStringList{"folder:0", "preview:0:0"}));
}

} // namespace
