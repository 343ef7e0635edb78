#include "Views/Apps/ApplicationContextMenu.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/TabHistory/BrowserHistoryMenuService.hpp"
#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"
#include "Views/RunningAppsState.hpp"

#include <QMenu>
#include <QPointer>

namespace quaymark::ApplicationContextMenu {

bool hasProgramAccess(const RunningAppsState& state, const RunningAppInfo& app)
{
    const auto snapshots = state.browserProgramAccessByID();
    const auto it = snapshots.constFind(app.id);
    return it != snapshots.cend() && it->processID == app.pid && it->state == BrowserProgramAccessState::unlocked;
}

QMenu* autoQuitSubmenu(const AutoQuitMenu& content, QWidget* parent)
{
    auto* menu = new QMenu(content.title, parent);
    menu->setObjectName(QStringLiteral("autoQuitSubmenu"));
    if (content.note) {
        QAction* note = menu->addAction(*content.note);
        note->setEnabled(false);
    }
    for (const AutoQuitMenuOption& option : content.options) {
        if (option.startsSection && !menu->isEmpty())
            menu->addSeparator();
        QAction* action = menu->addAction(option.title);
        action->setCheckable(true);
        action->setChecked(option.isOn);
        QObject::connect(action, &QAction::triggered, menu, [apply = option.apply] {
            if (apply)
                apply();
        });
    }
    return menu;
}

QMenu* make(const RunningAppInfo& app, RunningAppsState& state, bool isAccessibilityTrusted, QWidget* parent,
            std::shared_ptr<const BrowserHistoryMenuEnvironment> history)
{
    const bool showsHistory = app.isRunning && BrowserHistoryMenuPolicy::supports(app.bundleIdentifier, app.bundleURL)
        && hasProgramAccess(state, app);
    const std::optional<AutoQuitMenu> autoQuit = state.autoQuitMenu(app);
    if (!showsHistory && !autoQuit)
        return nullptr;
    auto* menu = new QMenu(parent);
    if (showsHistory) {
        QPointer<RunningAppsState> weakState(&state);
        auto isAccessCurrent = [weakState, app] { return weakState && hasProgramAccess(*weakState, app); };
        auto requestProgramAccess = [weakState, app] {
            if (weakState)
                weakState->requestBrowserProgramAccess(
                    {app},
                    QuaymarkL10n::string(QStringLiteral("permission.feature.browserHistory"), QStringLiteral("Browser History")));
        };
        menu->addMenu(BrowserHistoryMenuFactory::item(app, isAccessibilityTrusted, isAccessCurrent, requestProgramAccess,
                                                      menu, std::move(history)));
    }
    if (autoQuit)
        menu->addMenu(autoQuitSubmenu(*autoQuit, menu));
    return menu;
}

} // namespace quaymark::ApplicationContextMenu
