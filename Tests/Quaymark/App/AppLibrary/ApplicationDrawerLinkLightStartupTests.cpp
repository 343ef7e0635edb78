#include "Quaymark/App/AppLibrary/ApplicationDrawerContentStartup.hpp"

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <QUrl>

// The drawer's pinned links in the started program: a web link lights while a browser tab shows
// its site and its hover bar closes those tabs; a link to an application lights as that
// application's tile does.

namespace quaymark {
namespace {

ShortcutItem drawerLink(ShortcutKind kind, const QString& title, const QString& value)
{
    ShortcutItem link;
    link.id = QUuid::createUuid();
    link.title = title;
    link.value = value;
    link.kind = kind;
    link.symbolName = kind == ShortcutKind::url ? QStringLiteral("globe") : QStringLiteral("app.fill");
    return link;
}

TEST_F(ApplicationDrawerContentStartupTest, APinnedWebLinkLightsWhileATabShowsItsSiteClosesThemAndAnAppLinkLightsAsItsApplication)
{
    AppState* state = delegate->appState();
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(state, nullptr);
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17; }));

    // A site the demo's browsers show in a tab.
    QString openHost;
    ASSERT_TRUE(runUntil([&] {
        for (const BrowserTabPreviewTarget& tab : state->browserTabPreviewTargets())
            if (tab.url && !QUrl(*tab.url).host().isEmpty())
                openHost = QUrl(*tab.url).host();
        return !openHost.isEmpty();
    })) << "the demo's browsers list their tabs";

    QList<LaunchpadAppInfo> calculators;
    for (const LaunchpadAppInfo& app : library->apps())
        if (app.bundleIdentifier == QStringLiteral("com.apple.calculator"))
            calculators << app;
    ASSERT_EQ(calculators.size(), 1);
    const ShortcutItem open = drawerLink(ShortcutKind::url, QStringLiteral("Open site"), QStringLiteral("https://") + openHost + "/any/page");
    const ShortcutItem closed = drawerLink(ShortcutKind::url, QStringLiteral("Closed site"), QStringLiteral("https://nothing-open.invalid/"));
    const ShortcutItem sums = drawerLink(ShortcutKind::app, QStringLiteral("Sums"), calculators.first().appURL.toLocalFile());
    AppSettings settings = state->settings();
    settings.shortcuts << open << closed << sums;
    state->setSettings(settings);
    state->setUncommonShortcutIDs({open.id, closed.id, sums.id});

    const auto lightOf = [&](const ShortcutItem& link) -> std::optional<RunningStatusLightState> {
        for (const ApplicationDrawerSection& section : view->sections())
            for (const LaunchpadAppInfo& app : section.apps)
                if (app.id == DrawerLinkApp::linkID(link.id))
                    return view->value().gridApp(app).lightState;
        return std::nullopt;
    };
    const auto shown = [&](const ShortcutItem& link) {
        for (const ApplicationDrawerSection& section : view->sections())
            for (const LaunchpadAppInfo& app : section.apps)
                if (app.id == DrawerLinkApp::linkID(link.id))
                    return true;
        return false;
    };
    ASSERT_TRUE(runUntil([&] { return shown(open) && shown(closed) && shown(sums); })) << "the three links are pinned";

    EXPECT_EQ(lightOf(open), std::optional(state->displayedRunningLightState(RunningStatusLightState::running())))
        << "a tab shows " << openHost.toStdString();
    EXPECT_EQ(lightOf(closed), std::nullopt) << "no tab shows the site";
    EXPECT_EQ(lightOf(sums), std::nullopt) << "the calculator does not run";

    // The application behind the link starts: the link lights like the application's tile.
    ASSERT_TRUE(view->value().openApp(calculators.first()));
    ASSERT_TRUE(runUntil([&] {
        view->refresh();
        return lightOf(sums).has_value();
    })) << "the link follows its application";
    EXPECT_EQ(lightOf(sums), view->value().gridApp(calculators.first()).lightState);

    // The open site's hover bar closes its tabs; a site with no tab offers nothing.
    const auto linkApp = [&](const ShortcutItem& link) {
        for (const ApplicationDrawerSection& section : view->sections())
            for (const LaunchpadAppInfo& app : section.apps)
                if (app.id == DrawerLinkApp::linkID(link.id))
                    return app;
        return LaunchpadAppInfo{};
    };
    ASSERT_TRUE(view->value().hoverActions);
    EXPECT_TRUE(view->value().hoverActions(linkApp(closed)).isEmpty());
    const QList<ApplicationDrawerHoverAction> actions = view->value().hoverActions(linkApp(open));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().help, QStringLiteral("Close All Tabs"));
    ASSERT_TRUE(actions.first().action);
    actions.first().action();
    EXPECT_TRUE(runUntil([&] {
        for (const BrowserTabPreviewTarget& tab : state->browserTabPreviewTargets())
            if (tab.url && QUrl(*tab.url).host() == openHost)
                return false;
        return true;
    })) << "the site's tabs are closed";
    EXPECT_TRUE(runUntil([&] {
        view->refresh();
        return lightOf(open) == std::nullopt;
    })) << "the link's light goes with the last tab";
}

} // namespace
} // namespace quaymark
