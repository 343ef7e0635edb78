#include "App/DesktopIdentity.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Platform/System/FileReveal.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <atomic>

namespace quaymark::DesktopIdentity {

namespace {
// The latest applyWords call; an older read's name is dropped.
std::atomic<quint64> wordsGeneration{0};
} // namespace

bool isDemoDesktop(const platform::Platform& platform)
{
    return dynamic_cast<const platform::SimulatedWorkspace*>(platform.workspace.get()) != nullptr;
}

namespace {

FileManagerEntry folderOpener()
{
    const platform::XdgAppBindings bindings;
    const std::optional<QString> entry = bindings.defaultApplicationForContentType(QStringLiteral("inode/directory"));
    if (!entry || entry->isEmpty())
        return {};
    FileManagerEntry found;
    if (const std::optional<platform::BundleMetadata> metadata = bindings.application(*entry))
        found.name = metadata->displayName.value_or(metadata->bundleName.value_or(QString()));
    // The entry's file: its id is its path below the applications folder, "/" read as "-".
    QString id = *entry;
    if (const qsizetype folder = id.lastIndexOf(QLatin1String("/applications/")); folder >= 0)
        id = id.mid(folder + 14).replace(u'/', u'-');
    found.id = id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
    return found;
}

} // namespace

FileManagerEntry fileManager(platform::FileReveal* reveal)
{
    if (reveal) {
        if (const std::optional<QString> program = reveal->answeringProgram(seconds(2))) {
            const platform::X11DesktopEntryIndex entries = platform::X11DesktopEntryIndex::fromEnvironment();
            platform::X11WindowIdentity identity;
            identity.executable = *program;
            if (const platform::X11DesktopEntry* entry = entries.match(identity)) {
                const QString id = entry->id.endsWith(QLatin1String(".desktop")) ? entry->id.chopped(8) : entry->id;
                return {entry->name, id};
            }
        }
    }
    return folderOpener();
}

void applyWords(const platform::Platform& platform)
{
    const quint64 generation = ++wordsGeneration;
    const bool own = !isDemoDesktop(platform);
    QuaymarkDesktopWords::setOwnDesktop(own);
    QuaymarkDesktopWords::setFolderWindowsApplication(QString());
    if (!own)
        return;
    SerialQueue::runConcurrently([generation, reveal = platform.fileReveal] {
        const FileManagerEntry entry = fileManager(reveal.get());
        if (!entry.name.isEmpty() && wordsGeneration.load() == generation)
            QuaymarkDesktopWords::setOwnDesktop(true, entry.name);
        // Copy Path of a file manager window only where the file manager tells its windows' folders.
        if (entry.id.isEmpty() || !reveal || !reveal->openWindows(seconds(2)))
            return;
        if (wordsGeneration.load() == generation)
            QuaymarkDesktopWords::setFolderWindowsApplication(entry.id);
    });
}

} // namespace quaymark::DesktopIdentity
