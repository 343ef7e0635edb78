#include "App/WindowLayout/WindowLayoutMemoryWiring.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/WindowLayout/WindowLayoutMemory.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark {

WindowLayoutMemoryWiring::WindowLayoutMemoryWiring(const platform::Platform& platform, QuaymarkConfigurationStore& configuration,
                                                   Scheduler& scheduler)
    : m_configuration(configuration)
{
    // A configuration kept in memory only (no file) keeps the layouts in memory too.
    const QString path = configuration.filePath().isEmpty()
        ? QString()
        : QFileInfo(configuration.filePath()).dir().filePath(WindowLayoutMemory::fileName);
    m_memory = std::make_unique<WindowLayoutMemory>(
        path, WindowLayoutMemory::Environment{platform.workspace, platform.displays, platform.accessibility, platform.windowServer,
                                              platform.displayUUID, &scheduler});
    m_changes = QObject::connect(&configuration, &QuaymarkConfigurationStore::changed, m_memory.get(), [this] { follow(); });
    follow();
}

WindowLayoutMemoryWiring::~WindowLayoutMemoryWiring()
{
    QObject::disconnect(m_changes);
    m_memory->setEnabled(false);
}

void WindowLayoutMemoryWiring::follow()
{
    const bool remembers = m_configuration.withConfiguration([](const QuaymarkConfiguration& configuration) {
        return configuration.windowLayoutEnabled && configuration.windowLayoutRemembersPositions;
    });
    m_memory->setEnabled(remembers);
}

} // namespace quaymark
