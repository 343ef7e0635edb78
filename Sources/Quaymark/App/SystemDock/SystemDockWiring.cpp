#include "App/SystemDock/SystemDockWiring.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/System/FilePreferenceDomains.hpp"
#include "Platform/System/PreferenceTool.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QCoreApplication>

namespace quaymark {

namespace {

class SystemDockServiceSeam final : public SystemDockSeam {
public:
    explicit SystemDockServiceSeam(std::shared_ptr<SystemDockService> service) : m_service(std::move(service)) {}
    bool disableSystemDock() override { return m_service->disableSystemDock(); }
    bool restoreSystemDock() override { return m_service->restoreSystemDock(); }

private:
    std::shared_ptr<SystemDockService> m_service;
};

} // namespace

SystemDockService::Environment SystemDockWiring::environmentFor(const platform::Platform& platform, const QuaymarkFolders& folders,
                                                                QuaymarkRuntimeStore& runtime)
{
    SystemDockService::Environment environment;
    environment.runtime = &runtime;
    if (const auto marker = folders.runtime())
        environment.markerFolder = *marker;
    const auto files = std::dynamic_pointer_cast<platform::FilePreferenceDomains>(platform.preferenceDomains);
    if (!files)
        return environment;
    environment.tools.preferenceTool = platform::PreferenceTool::locate(QCoreApplication::applicationDirPath());
    // The simulated Dock lives in this process: outside it there is no Dock to restart, and the
    // next start reads the restored values. The restart is a program that does nothing.
    environment.tools.restartProgram = ProcessRunner::resolveProgram(QStringLiteral("true"));
    environment.tools.restartArgument = QStringLiteral("Dock");
    environment.toolEnvironment = platform::PreferenceTool::environmentFor(*files);
    return environment;
}

SystemDockWiring::SystemDockWiring(std::shared_ptr<SystemDockService> service, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
{
}

SystemDockWiring::~SystemDockWiring()
{
    AppRelauncher::setBeforeQuit({});
}

SystemDockWiring* SystemDockWiring::install(const platform::Platform& platform, const QuaymarkFolders& folders,
                                            QuaymarkRuntimeStore& runtime, QuaymarkConfigurationStore& configuration, QObject* delegate)
{
    if (SystemDockWiring* existing = of(delegate))
        return existing;
    auto service = std::make_shared<SystemDockService>(environmentFor(platform, folders, runtime));
    auto* wiring = new SystemDockWiring(service, delegate);
    const bool disabled = configuration.withConfiguration([](const QuaymarkConfiguration& c) { return c.systemDockDisabled; });
    service->protectOnLaunch(disabled);
    AppRelauncher::setBeforeQuit([weak = std::weak_ptr<SystemDockService>(service)] {
        if (const auto alive = weak.lock())
            alive->prepareForRestart();
    });
    return wiring;
}

SystemDockWiring* SystemDockWiring::of(const QObject* delegate)
{
    return delegate ? delegate->findChild<SystemDockWiring*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

std::shared_ptr<SystemDockSeam> SystemDockWiring::seam() const
{
    return std::make_shared<SystemDockServiceSeam>(m_service);
}

void SystemDockWiring::applicationWillTerminate()
{
    m_service->applicationWillTerminate();
}

} // namespace quaymark
