#include "App/Notes/ObsidianReaderWiring.hpp"

#include "App/Notes/DemoObsidianVault.hpp"
#include "App/Notes/NotesReadersWiring.hpp"
#include "App/Notes/NotesTimelineWiring.hpp"
#include "App/Notes/NotesWiring.hpp"
#include "Services/Notes/Notion/NotionSidebarService.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Platform/Platform.hpp"
#include "Services/Notes/Obsidian/ObsidianPreviewNoteReader.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Stores/Notes/NotionSidebarStore.hpp"
#include "Views/Notes/NotesSectionPlacement.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"

#include <QDir>

#include <mutex>

namespace quaymark {

namespace {

std::optional<ObsidianNoteService::Environment>& obsidianInstalledEnvironment()
{
    static std::optional<ObsidianNoteService::Environment> environment;
    return environment;
}

} // namespace

ObsidianNoteService::Environment ObsidianReaderWiring::environment(const platform::Platform& platform,
                                                                    const QuaymarkFolders& folders, const Clock& clock)
{
    ObsidianNoteService::Environment result;
    const std::shared_ptr<platform::Workspace> workspace = platform.workspace;
    const bool simulated = dynamic_cast<const platform::SimulatedWorkspace*>(workspace.get()) != nullptr;
    if (simulated) {
        result.home = folders.demoHomeFolder();
        result.configPaths = {DemoObsidianVault::vaultList(result.home)};
        auto once = std::make_shared<std::once_flag>();
        result.prepareFiles = [once, home = result.home, now = clock.now()] {
            std::call_once(*once, [&] { (void)DemoObsidianVault::write(home, now); });
        };
        result.application = [workspace]() -> std::optional<QString> {
            return workspace ? workspace->applicationPath(QLatin1String(NotionSidebarFeature::obsidianBundleIdentifier))
                             : std::nullopt;
        };
    } else {
        result.home = QDir::homePath();
        result.configPaths = ObsidianNoteService::configPaths(result.home, qEnvironmentVariable("XDG_CONFIG_HOME"));
        result.application = []() -> std::optional<QString> {
            return platform::XdgAppBindings().defaultApplicationForScheme(QStringLiteral("obsidian"));
        };
    }
    std::weak_ptr<platform::Workspace> weak = workspace;
    result.session = [weak](qint32 pid) -> std::optional<QDateTime> {
        const std::shared_ptr<platform::Workspace> live = weak.lock();
        return live ? ObsidianNoteService::launchDate(*live, pid) : std::nullopt;
    };
    result.openURL = [weak](QUrl url, QString application) -> QCoro::Task<bool> {
        const std::shared_ptr<platform::Workspace> live = weak.lock();
        if (!live)
            co_return false;
        // Named: no temporary in the awaited expression.
        QCoro::Task<std::expected<void, platform::WorkspaceError>> opening = live->openUrl(url, application);
        const auto opened = co_await opening;
        co_return opened.has_value();
    };
    return result;
}

const ObsidianNoteService::Environment* ObsidianReaderWiring::installed()
{
    const std::optional<ObsidianNoteService::Environment>& environment = obsidianInstalledEnvironment();
    return environment ? &*environment : nullptr;
}

std::shared_ptr<ConversationPreviewNoteReader> ObsidianReaderWiring::previewReader()
{
    const ObsidianNoteService::Environment* environment = installed();
    return environment ? std::make_shared<ObsidianPreviewNoteReader>(*environment) : nullptr;
}

void installObsidianReader(ObsidianNoteService::Environment environment,
                           const std::function<void(std::function<std::shared_ptr<NotionSidebarReading>(const QString&)>)>&
                               registerFactory)
{
    obsidianInstalledEnvironment() = environment;
    if (!registerFactory)
        return;
    registerFactory([environment](const QString& root) -> std::shared_ptr<NotionSidebarReading> {
        ObsidianNoteService::Environment own = environment;
        // The registry's vault list first; the other places after it.
        if (!root.isEmpty()) {
            own.configPaths.removeAll(root);
            own.configPaths.prepend(root);
        }
        return std::make_shared<ObsidianNoteService>(std::move(own), ObsidianNoteService::Mode::Sidebar);
    });
}

void ObsidianReaderWiring::start(QObject* owner, NotesWiring* notes, const platform::Platform& platform,
                                 const QuaymarkFolders& folders, Scheduler& scheduler, AppState& state)
{
    const ObsidianNoteService::Environment environment = ObsidianReaderWiring::environment(platform, folders, scheduler.clock());
    installObsidianReader(environment, [notes](NotionSidebarStoreRegistry::ReaderFactory factory) {
        if (notes)
            notes->registerReaderFactory(true, std::move(factory));
        else if (NotionSidebarStoreRegistry* registry = NotionSidebarStoreRegistry::current())
            registry->setReaderFactory(true, std::move(factory));
    });

    NotesTimelineWiring::Readers readers;
    readers.notion = []() -> std::shared_ptr<NotionSidebarReading> { return NotesReadersWiring::makeNotionReader(); };
    readers.obsidian = [environment]() -> std::shared_ptr<NotionSidebarReading> {
        return std::make_shared<ObsidianNoteService>(environment, ObsidianNoteService::Mode::Recents);
    };
    readers.isBusy = [] { return NotesSectionPlacement::listIsBusy(); };
    readers.openResult = [](NotionSidebarOpenResult result, bool obsidian) {
        NotionSidebarSection::handleOpenResult(result, obsidian);
    };
    NotesTimelineWiring::install(owner, state, scheduler, platform.fileEvents, std::move(readers));
}

} // namespace quaymark
