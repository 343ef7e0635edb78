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
    view->refreshFolder(folder, rootID);
    if (view->opensCreatedFileAfterCreation.value() && !fileTemplate.id.isEmpty()
        && fileTemplate.source.kind != FinderDrawerFileTemplate::Source::Kind::folder)
        view->open({*created});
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
