#include "App/Finder/FinderDrawerPreviewWiring.hpp"

#include "App/Finder/FinderDrawerRevealAction.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"

#include "Foundation/Scheduler.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/FinderDrawerMetadataService.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerApplicationPicker.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "Foundation/ProcessRunner.hpp"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProcess>

namespace quaymark::FinderDrawerPreviewWiring {

namespace {

struct PreviewServices {
    FinderDrawerMetadataService* metadata = nullptr;
    FinderDrawerDefaultAppService* defaultApps = nullptr;
    Scheduler* scheduler = nullptr;
};

PreviewServices& previewServices()
{
    static PreviewServices services;
    return services;
}

// Desktop entries read at most for one launch.
constexpr qint64 kMaximumDesktopEntryBytes = 256 * 1024;

// The application entry at the path; blocks on the disk.
std::optional<platform::X11DesktopEntry> readEntry(const QUrl& application)
{
    const QString path = application.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray contents = file.read(kMaximumDesktopEntryBytes);
    return platform::x11_desktop_entries::parse(QFileInfo(path).fileName(), path, contents,
                                                platform::x11_desktop_entries::localeCandidates(QLocale::system().name()));
}

// Starts the entry's command for the files, without a shell; off the main thread.
void launchEntry(const QList<QUrl>& files, const QUrl& application)
{
    SerialQueue::runConcurrently([files, application] {
        const auto entry = readEntry(application);
        if (!entry)
            return;
        QStringList paths;
        for (const QUrl& url : files)
            paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
        // A Terminal=true entry runs in the user's terminal, in its Path.
        const QStringList terminal = platform::x11_desktop_entries::terminalCommand(
            platform::X11DesktopEntryIndex(), platform::x11_desktop_entries::searchFoldersFromEnvironment());
        if (const auto request = platform::x11_desktop_entries::launchRequest(*entry, paths, terminal))
            (void)ProcessRunner::startDetached(*request);
    });
}

FinderDrawerFileActions* drawerFileActions(FinderDrawerController& controller)
{
    return controller.findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
}

} // namespace

void install(FinderDrawerController&, FinderDrawerMetadataService& metadata, FinderDrawerDefaultAppService& defaultApps,
             Scheduler* scheduler)
{
    PreviewServices& services = previewServices();
    services.metadata = &metadata;
    services.defaultApps = &defaultApps;
    services.scheduler = scheduler;
}

void defaultApplicationsChanged()
{
    if (FinderDrawerMetadataService* metadata = previewServices().metadata)
        metadata->defaultApplicationsChanged();
}

void addPreviewPane(FinderDrawerViewWidget* view, FinderDrawerController& controller)
{
    const PreviewServices& services = previewServices();
    if (!services.metadata)
        return;
    QPointer<FinderDrawerController> drawer(&controller);
    QPointer<FinderDrawerView> state(&view->state());
    const auto actions = [drawer]() -> FinderDrawerFileActions* { return drawer ? drawerFileActions(*drawer) : nullptr; };
    FinderDrawerPreviewPane::Inputs inputs;
    inputs.panelFontSize = view->state().panelFontSize.value();
    inputs.openItems = [state](const QList<QUrl>& urls) {
        if (state)
            state->open(urls);
    };
    inputs.duplicateItems = [actions](const QList<QUrl>& urls) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->duplicateURLs(urls);
    };
    inputs.canCreateFolderWithSelectedItems = [state](const FinderDrawerPreviewPane::Items& items) {
        if (!state || items.size() < 2)
            return false;
        const std::optional<FinderDrawerFolder> root = state->focusedRootFolder();
        return root && QFileInfo(state->visibleFolder(*root).url.toLocalFile()).isWritable();
    };
    inputs.createFolderWithSelectedItems = [state, actions](const FinderDrawerPreviewPane::Items& items) {
        FinderDrawerFileActions* fileActions = actions();
        const std::optional<FinderDrawerFolder> root = state ? state->focusedRootFolder() : std::nullopt;
        if (fileActions && root)
            fileActions->createFolderWithSelectedItems(items, state->visibleFolder(*root), *root);
    };
    inputs.shareItems = [actions](const QList<QUrl>& urls, QWidget* anchor) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->shareURLs(urls, anchor);
    };
    inputs.moveItems = [actions](const QList<QUrl>& urls) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->chooseMoveTarget(urls);
    };
    inputs.trashItems = [actions](const FinderDrawerPreviewPane::Items& items) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->moveToTrash(items);
    };
    inputs.renameItem = [actions](const FinderDrawerPreviewItem& item, const QString& newName) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->rename(item, newName);
    };
    inputs.showTagMenu = [actions](const FinderDrawerPreviewItem& item, const QStringList& tags) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->showTagMenu(item, tags);
    };
    inputs.labelNumberForTag = [actions](const QString& tag) {
        FinderDrawerFileActions* fileActions = actions();
        return fileActions ? fileActions->labelNumberForTag(tag) : 0;
    };
    inputs.revealItems = FinderDrawerRevealAction::make(controller);
    inputs.copyPaths = [actions](const QList<QUrl>& urls) {
        if (FinderDrawerFileActions* fileActions = actions())
            fileActions->copyPaths(urls);
    };
    inputs.openFolder = [state](const QUrl& folder) {
        const std::optional<FinderDrawerFolder> root = state ? state->focusedRootFolder() : std::nullopt;
        if (root)
            state->focusFolder(folder, *root);
    };
    // Pictures from the program's shared thumbnails and icons; their stand-ins on the drawer's clock.
    inputs.thumbnails.scheduler = services.scheduler;
    inputs.openWithApps = [](const QUrl& file) {
        const platform::XdgAppBindings bindings;
        return FinderDrawerOpenWithApp::apps(bindings, file, FinderDrawerDefaultAppService::programDesktopID);
    };
    inputs.applicationIconName = [](const QUrl& application) {
        const auto entry = readEntry(application);
        return entry ? entry->icon : QString();
    };
    inputs.openWithApplication = &launchEntry;
    inputs.canChangeDefaultApp = [defaultApps = services.defaultApps](const QUrl& file) {
        return defaultApps && defaultApps->canChangeDefaultApp(file);
    };
    inputs.openDefaultAppEditor = [](const FinderDrawerPreviewItem& item, double fontSize,
                                     std::function<void(std::optional<QString>)> onDone) {
        if (FinderDrawerDefaultAppWindowService* editor = FinderDrawerDefaultAppWindowService::shared())
            editor->openEditor(item, fontSize, std::move(onDone));
    };
    inputs.chooseApplication = [drawer](const QString& title, std::function<void(const QUrl&)> onSelection) {
        FinderDrawerApplicationPicker::chooseApplication(title, std::move(onSelection),
                                                         {[drawer](bool active) {
                                                              if (drawer)
                                                                  drawer->setExternalWindowPresentationActive(active);
                                                          },
                                                          {}});
    };
    auto* pane = new FinderDrawerPreviewPane(std::move(inputs),
                                             FinderDrawerPreviewPaneState::environment(*services.metadata, services.scheduler), view);
    view->setPreviewPane(pane);
}

} // namespace quaymark::FinderDrawerPreviewWiring
