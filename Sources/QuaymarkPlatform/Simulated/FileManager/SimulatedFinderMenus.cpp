#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/System/FileManagerScripting.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"

namespace quaymark::platform {

namespace {

constexpr int finderDeleteVirtualKey = 51;

void setFinderPutBackEntries(QList<SimulatedMenuItem>& items, bool available)
{
    for (SimulatedMenuItem& item : items) {
        if (item.identifier == QLatin1String("putBack")) {
            item.isEnabled = available;
            // Command alone with Delete, only while it can be used.
            item.keyCharacter = available ? std::optional(QStringLiteral("⌫")) : std::nullopt;
            item.virtualKey = available ? std::optional(finderDeleteVirtualKey) : std::nullopt;
            item.keyModifiers = 0;
        } else if (item.identifier == QLatin1String("moveToTrash")) {
            item.isEnabled = !available;
        }
        setFinderPutBackEntries(item.items, available);
    }
}

} // namespace

void SimulatedDesktop::setFileManagerPutBackAvailable(bool available)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    for (SimulatedApplication& app : m_state.applications)
        if (app.isRunning && app.info.bundleIdentifier == fileManagerBundleIdentifier)
            setFinderPutBackEntries(app.menuBar, available);
}

bool SimulatedDesktop::performFileManagerPutBack()
{
    const ChangeNote changeNote(*this);
    const std::shared_ptr<SimulatedFinder> fileManager = m_fileManager;
    return fileManager && fileManager->putBackSelection();
}

} // namespace quaymark::platform
