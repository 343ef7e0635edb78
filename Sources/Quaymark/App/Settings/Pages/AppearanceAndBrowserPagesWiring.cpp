#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Support/Apps/MenuBarIconResolver.hpp"
#include "Views/Settings/Appearance/AppearancePage.hpp"
#include "Views/Settings/Appearance/AppearanceSettingsReactions.hpp"
#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"
#include "Views/Settings/Browser/BrowserPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <qcoro/qcorotask.h>
#include <QMessageBox>

namespace quaymark {

void SettingsPagesWiring::addAppearanceAndBrowser(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    registry.pages[SettingsCategory::appearance] = [](SettingsView& view) -> QWidget* { return new AppearancePage(view); };
    registry.pages[SettingsCategory::browser] = [](SettingsView& view) -> QWidget* { return new BrowserPage(view); };
    registry.headers[SettingsCategory::browser] = [](SettingsView& view) -> QWidget* { return new BrowserPageHeader(view); };
    registry.attachments.push_back([](SettingsView& view) { AppearanceSettingsReactions::attach(view); });
    // The menu-bar card (placed by the Advanced page) opens the desktop's menu-bar settings page.
    registry.attachments.push_back([&delegate](SettingsView& view) {
        MenuBarSettingsActions::Services services;
        std::shared_ptr<platform::SettingsPanes> panes = delegate.platformServices().settingsPanes;
        // Offered only where the desktop has that page; one that fails to open says why.
        if (panes && panes->supports(MenuBarSettingsActions::menuBarSettingsPaneID))
            services.openMenuBarSettings = [panes, context = QPointer<SettingsView>(&view)] {
                if (!context)
                    return;
                QCoro::connect(panes->open(MenuBarSettingsActions::menuBarSettingsPaneID), context.data(),
                               [context](const std::optional<QString>& failure) {
                                   if (!failure || !context)
                                       return;
                                   auto* alert = new QMessageBox(QMessageBox::Warning,
                                                                 QuaymarkL10n::string("settings.badges.openFailed",
                                                                                      "The menu bar settings could not be opened"),
                                                                 *failure, QMessageBox::Ok, context->window());
                                   alert->setObjectName(QStringLiteral("menuBarSettingsAlert"));
                                   alert->setAttribute(Qt::WA_DeleteOnClose);
                                   alert->setWindowModality(Qt::WindowModal);
                                   alert->open();
                               });
            };
        services.icons = [](const RunningAppInfo& app) -> std::optional<QIcon> {
            if (const MenuBarIconHandle icon = MenuBarIconResolver::shared().icon(app))
                return icon->toIcon();
            return std::nullopt;
        };
        new MenuBarSettingsActions(view, std::move(services));
    });
}

} // namespace quaymark
