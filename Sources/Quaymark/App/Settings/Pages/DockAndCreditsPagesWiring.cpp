#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Settings/Credits/CreditsPage.hpp"
#include "Views/Settings/Credits/OpenSourceLicenseView.hpp"
#include "Views/Settings/Dock/DockSettingsPage.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QPointer>

namespace quaymark {

namespace {

DockPageEnvironment dockEnvironment(AppDelegate& delegate)
{
    const platform::Platform& platform = delegate.platformServices();
    DockPageEnvironment environment;
    // The delegate may go before a window it opened: every hook checks it is still there.
    const QPointer<AppDelegate> program(&delegate);
    environment.showApplicationDrawerPreview = [program] {
        if (program && program->mainPanel())
            program->mainPanel()->panel().showApplicationDrawerForSettingsPreview();
    };
    environment.endApplicationDrawerPreview = [program] {
        if (!program || !program->mainPanel() || !program->mainPanel()->hoverDrawers())
            return;
        program->mainPanel()->hoverDrawers()->application().endSettingsPreview();
    };
    environment.settingsPanes = platform.settingsPanes;
    environment.workspace = platform.workspace;
    environment.bundles = platform.applicationBundles;
    environment.home = QDir::homePath();
    environment.applications = [program] {
        if (!program || !program->applicationLibrary())
            return QList<LaunchpadAppInfo>();
        return program->applicationLibrary()->apps();
    };
    environment.openExternalLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return environment;
}

} // namespace

void SettingsPagesWiring::addDockAndCredits(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    registry.pages[SettingsCategory::dock] = [&delegate](SettingsView& view) -> QWidget* {
        return new DockSettingsPage(view, dockEnvironment(delegate));
    };
    registry.pages[SettingsCategory::acknowledgements] = [](SettingsView& view) -> QWidget* {
        return new CreditsPage(view);
    };
    registry.openSourceLicenseSheet = [](SettingsView& view, const QString& licenseID) -> QWidget* {
        const OpenSourceLicense* license = OpenSourceLicense::find(licenseID);
        if (!license)
            return nullptr;
        auto* sheet = new OpenSourceLicenseView(*license);
        QObject::connect(sheet, &OpenSourceLicenseView::dismissed, &view,
                         [&view] { view.updateLocal([](SettingsViewLocalState& local) { local.selectedOpenSourceLicense.reset(); }); });
        return sheet;
    };
}

} // namespace quaymark
