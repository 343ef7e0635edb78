#include "Services/AppLibrary/Actions/ApplicationDrawerHoverActions.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppActions.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"

#include <QPointer>

namespace quaymark {

namespace {

ApplicationDrawerHoverAction quitButton(const QString& id, bool forceQuit, std::function<void()> run)
{
    ApplicationDrawerHoverAction action;
    action.id = id;
    action.systemName = forceQuit ? ApplicationDrawerHoverActions::forceQuitSymbol : ApplicationDrawerHoverActions::quitSymbol;
    action.help = forceQuit ? QuaymarkL10n::string(QStringLiteral("appMenu.forceQuit"), QStringLiteral("Force Quit"))
                            : QuaymarkL10n::string(QStringLiteral("appMenu.quit"), QStringLiteral("Quit"));
    action.isDestructive = true;
    action.action = std::move(run);
    return action;
}

} // namespace

QList<ApplicationDrawerHoverAction> ApplicationDrawerHoverActions::hoverActions(ApplicationDrawerAppActions& actions, const LaunchpadAppInfo& app)
{
    const ApplicationDrawerCentralState& state = actions.dependencies().state;
    const QPointer<ApplicationDrawerAppActions> guarded(&actions);
    if (state.uncommonLink)
        if (const std::optional<ShortcutItem> link = state.uncommonLink(app)) {
            const ApplicationDrawerWebLinkTabs tabs = state.webLinkTabs ? state.webLinkTabs(*link) : ApplicationDrawerWebLinkTabs{};
            if (tabs.isWebAddress) {
                if (tabs.matchingTabCount <= 0 || !tabs.closeAll)
                    return {};
                ApplicationDrawerHoverAction close;
                close.id = app.id + QStringLiteral(":closeAllTabs");
                close.systemName = quitSymbol;
                close.help = QuaymarkL10n::string(QStringLiteral("webShortcut.closeAllTabs"), QStringLiteral("Close All Tabs"));
                close.isDestructive = true;
                close.action = tabs.closeAll;
                return {close};
            }
            const std::optional<LaunchpadAppInfo> matched = actions.matchedLibraryApp(*link);
            // The installed application's own actions; a link never matches another link.
            if (!matched || (state.uncommonLink(*matched)))
                return {};
            return hoverActions(actions, *matched);
        }
    if (const std::optional<ApplicationDrawerRuntimeItem> item = actions.runtimeItem(app)) {
        if (actions.isQuaymark(app))
            return {};
        if (item->kind == ApplicationDrawerRuntimeKind::helper) {
            ApplicationDrawerRuntimeActions* runtime = actions.dependencies().runtimeActions;
            if (!runtime)
                return {};
            const bool forceQuit = runtime->forceQuitRequestedAppIDs().contains(app.id);
            return {quitButton(app.id + QStringLiteral(":runtimeQuit"), forceQuit, [guarded, runtime = QPointer(runtime), app, item = *item, forceQuit] {
                if (!guarded || !runtime)
                    return;
                const auto refresh = [guarded] {
                    if (guarded)
                        guarded->refresh();
                };
                if (forceQuit)
                    runtime->forceQuitRuntimeItem(app, item, refresh);
                else
                    runtime->confirmQuit(app, item, refresh);
            })};
        }
    }
    if (actions.liveRunningApplications(app).isEmpty())
        return {};
    const ApplicationDrawerAppActions::QuitOffer offer = actions.quitOffer(app);
    return {quitButton(app.id + QStringLiteral(":quit"), offer.offersForceQuit, [guarded, app, offer] {
        if (guarded)
            guarded->performQuit(app, offer);
    })};
}

} // namespace quaymark
