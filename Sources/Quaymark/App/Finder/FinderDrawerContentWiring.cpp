#include "App/Finder/FinderDrawerContentWiring.hpp"

#include "App/Finder/FinderDrawerFileActionsWiring.hpp"
#include "App/Finder/FinderDrawerPreviewWiring.hpp"
#include "App/Finder/FinderDrawerNewFileWiring.hpp"
#include "App/Finder/FinderDrawerFileListMenuWiring.hpp"
#include "App/Finder/FinderDrawerFileOperationsWiring.hpp"
#include "App/Finder/FinderDrawerFolderHeaderWiring.hpp"
#include "App/Finder/FinderDrawerTagEditorWiring.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Services/Finder/FinderSpotlightSearch.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerApplicationPicker.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppRetryAlert.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/Finder/FinderDrawerOpenFailureAlert.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Files/InotifyFileEvents.hpp"
#include "Files/WalkingFileNameSearch.hpp"
#include "Platform/System/Volumes.hpp"

#include <QDir>
#include <QPointer>

namespace quaymark::FinderDrawerContentWiring {

namespace {

// The editor's text size (the panel's default).
constexpr double kEditorPanelFontSize = 13;

} // namespace

void install(FinderDrawerController& controller, QObject* owner, Scheduler* scheduler,
             std::shared_ptr<platform::FileEvents> fileEvents, OpenItems openItems,
             std::shared_ptr<platform::FileNameSearch> fileNames)
{
    // The default-app editor: opened from the drawer's foot, counted while it is over the drawer.
    auto* defaultApps = new FinderDrawerDefaultAppWindowService(
        {[drawer = QPointer<FinderDrawerController>(&controller)](bool active) {
             if (drawer)
                 drawer->setExternalWindowPresentationActive(active);
         },
         [drawer = QPointer<FinderDrawerController>(&controller)] {
             FinderDrawerDefaultAppEditorState::Dependencies dependencies;
             dependencies.bindings = std::make_shared<platform::XdgAppBindings>();
             dependencies.browsers = std::make_shared<BrowserDefaultAppService>(std::make_shared<LiveBrowserDefaultAppSystem>());
             dependencies.fileRetryPrompt = &FinderDrawerDefaultAppRetryAlert::askFile;
             dependencies.browserRetryPrompt = &FinderDrawerDefaultAppRetryAlert::askBrowser;
             dependencies.chooseApplication = [drawer](const QString& title, std::function<void(const QUrl&)> onSelection) {
                 FinderDrawerApplicationPicker::chooseApplication(title, std::move(onSelection),
                                                                  {[drawer](bool active) {
                                                                       if (drawer)
                                                                           drawer->setExternalWindowPresentationActive(active);
                                                                   },
                                                                   {}});
             };
             dependencies.runtimeStore = &QuaymarkRuntimeStore::shared();
             dependencies.defaultsChanged = &FinderDrawerPreviewWiring::defaultApplicationsChanged;
             return dependencies;
         },
         [drawer = QPointer<FinderDrawerController>(&controller)]() -> const QWidget* {
             return drawer ? dynamic_cast<const QWidget*>(drawer->drawer().panel()) : nullptr;
         }},
        owner);
    FinderDrawerDefaultAppWindowService::installShared(defaultApps);
    // The other locations' search of this start's home and volumes, one search at a time for
    // every drawer content it makes.
    if (!fileNames)
        fileNames = std::make_shared<platform::WalkingFileNameSearch>();
    const QPointer<FinderSpotlightSearch> search = new FinderSpotlightSearch(
        std::move(fileNames), QDir::homePath(),
        [drawer = QPointer<FinderDrawerController>(&controller)] {
            QStringList paths;
            if (!drawer || !drawer->volumes)
                return paths;
            for (const platform::MountedVolume& volume : drawer->volumes->mountedVolumes())
                if (!volume.isNetwork && volume.isRemovable)
                    paths << volume.path;
            return paths;
        },
        owner);
    controller.setContentFactory([&controller, defaultApps = QPointer(defaultApps), scheduler, fileEvents, openItems, search]() mutable {
        auto* state = new FinderDrawerView(&controller.configurationStore(), scheduler);
        auto* view = new FinderDrawerViewWidget(state, &controller);
        state->setParent(view);
        // Open: each item in its type's default application, and a failure said on screen.
        if (openItems)
            state->openURLs = [openItems](const QList<QUrl>& urls) {
                openItems(urls, [](const QUrl& item) { FinderDrawerOpenFailureAlert::show(item); });
            };
        if (!fileEvents)
            fileEvents = std::make_shared<platform::InotifyFileEvents>();
        state->fileEvents = fileEvents;
        FinderDrawerNewFileWiring::install(view->state());
        // Other locations: the desktop's file-name search (Tracker, else a bounded walk).
        view->state().spotlightSearch = [search](const QString& text, std::function<void(QList<FinderDrawerFileItem>)> deliver) {
            if (search)
                search->search(text, [deliver = std::move(deliver)](const QList<QUrl>& urls) {
                    deliver(FinderSidebarService::fileItems(urls));
                });
        };
        FinderDrawerFileListMenuWiring::install(*view, controller);
        FinderDrawerFileOperationsWiring::connectView(*view, controller);
        FinderDrawerFileActionsWiring::connectView(*view, controller);
        FinderDrawerFolderHeaderWiring::install(*view, controller);
        view->setOpenDefaultApps([defaultApps] {
            if (defaultApps)
                defaultApps->open(kEditorPanelFontSize);
        });
        FinderDrawerPreviewWiring::addPreviewPane(view, controller);
        return FinderDrawerTagEditorWiring::addTagActions(view);
    });
}

} // namespace quaymark::FinderDrawerContentWiring
