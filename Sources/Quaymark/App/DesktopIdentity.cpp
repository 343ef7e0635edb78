#include "App/DesktopIdentity.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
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

QString fileManagerName()
{
    const platform::XdgAppBindings bindings;
    const std::optional<QString> entry = bindings.defaultApplicationForContentType(QStringLiteral("inode/directory"));
    if (!entry)
        return {};
    const std::optional<platform::BundleMetadata> metadata = bindings.application(*entry);
    if (!metadata)
        return {};
    return metadata->displayName.value_or(metadata->bundleName.value_or(QString()));
}

QString fileManagerIdentifier()
{
    const platform::XdgAppBindings bindings;
    const std::optional<QString> entry = bindings.defaultApplicationForContentType(QStringLiteral("inode/directory"));
    if (!entry || entry->isEmpty())
        return {};
    // The entry's file: its id is its path below the applications folder, "/" read as "-".
    QString id = *entry;
    if (const qsizetype folder = id.lastIndexOf(QLatin1String("/applications/")); folder >= 0)
        id = id.mid(folder + 14).replace(u'/', u'-');
    return id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
}

void applyWords(const platform::Platform& platform)
{
    const quint64 generation = ++wordsGeneration;
    const bool own = !isDemoDesktop(platform);
    QuaymarkDesktopWords::setOwnDesktop(own);
    QuaymarkDesktopWords::setFolderWindowsApplication(QString());
    if (!own)
        return;
    SerialQueue::runConcurrently([generation, fileManager = platform.fileReveal] {
        const QString name = fileManagerName();
        if (!name.isEmpty() && wordsGeneration.load() == generation)
            QuaymarkDesktopWords::setOwnDesktop(true, name);
        // Copy Path of a file manager window only where the file manager tells its windows' folders.
        const QString identifier = fileManagerIdentifier();
        if (identifier.isEmpty() || !fileManager || !fileManager->openWindows(seconds(2)))
            return;
        if (wordsGeneration.load() == generation)
            QuaymarkDesktopWords::setFolderWindowsApplication(identifier);
    });
}

} // namespace quaymark::DesktopIdentity
