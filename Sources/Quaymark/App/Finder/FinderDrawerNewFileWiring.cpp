#include "App/Finder/FinderDrawerNewFileWiring.hpp"

#include "Platform/Platform.hpp"
#include "Services/Finder/Operations/FinderDrawerFileCreationService.hpp"
#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"
#include "Services/Finder/FinderDrawerSortModeSettings.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QApplication>
#include <QPointer>

namespace quaymark::FinderDrawerNewFileWiring {

namespace {

QCoro::Task<> createAndShowNewItem(QPointer<FinderDrawerView> view, FinderDrawerFileTemplate fileTemplate,
                                   FinderDrawerFolder folder, QString rootID)
{
    const auto created = co_await FinderDrawerFileCreationService::standard().createInBackground(fileTemplate, folder.url);
    if (!view)
        co_return;
    if (!created) {
        const auto& beep = platform::Platform::shared().beep;
        beep ? beep() : QApplication::beep();
        co_return;
    }
    // The folder becomes the newest recent location; the new item shows selected with its name open
    // for editing, then opens when the user asked for it (a folder too).
    view->rememberRecentAccess(folder.url, true);
    std::function<void()> openAfterListing;
    if (view->opensCreatedFileAfterCreation.value())
        openAfterListing = [view, url = *created] {
            if (view)
                view->open({url});
        };
    view->refreshFolder(folder, rootID, *created, *created, std::move(openAfterListing));
}

} // namespace

void install(FinderDrawerView& view)
{
    view.createFile = [guard = QPointer<FinderDrawerView>(&view)](const FinderDrawerFileTemplate& fileTemplate,
                                                                   const FinderDrawerFolder& folder, const FinderDrawerFolder& root) {
        createAndShowNewItem(guard, fileTemplate, folder, root.id);
    };
    view.loadDockSortModes = [] {
        const std::shared_ptr<platform::DockPreferences> dock = platform::Platform::shared().dockPreferences;
        return dock ? FinderDrawerSortModeSettings::dockSortModes(dock->persistentOthers()) : QHash<QString, FinderDrawerSortMode>{};
    };
    // The content shows now: its stacks count from the start.
    view.reloadDockSortModes();
}

} // namespace quaymark::FinderDrawerNewFileWiring
