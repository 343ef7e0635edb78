#include "App/DesktopIdentity.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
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

void applyWords(const platform::Platform& platform)
{
    const quint64 generation = ++wordsGeneration;
    const bool own = !isDemoDesktop(platform);
    QuaymarkDesktopWords::setOwnDesktop(own);
    if (!own)
        return;
    SerialQueue::runConcurrently([generation] {
        const QString name = fileManagerName();
        if (!name.isEmpty() && wordsGeneration.load() == generation)
            QuaymarkDesktopWords::setOwnDesktop(true, name);
    });
}

} // namespace quaymark::DesktopIdentity
