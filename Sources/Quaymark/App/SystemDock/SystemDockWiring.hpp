#pragma once

#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"
#include "Services/SystemDock/SystemDockService.hpp"

#include <QObject>

#include <memory>

namespace quaymark {

class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class SystemDockSeam;

// The system Dock's hiding, made at launch: the service over the preference tool and the simulated
// system's preference files, guarding the stored choice before any service starts; quit and a
// self-restart reach it through the delegate and the relauncher. A child of the delegate.
class SystemDockWiring final : public QObject {
    Q_OBJECT
public:
    // Makes the service, calls protectOnLaunch with the configuration's choice and routes the
    // relauncher's restart to it.
    static SystemDockWiring* install(const platform::Platform& platform, const QuaymarkFolders& folders, QuaymarkRuntimeStore& runtime,
                                     QuaymarkConfigurationStore& configuration, QObject* delegate);
    // The wiring installed under the delegate, or null.
    static SystemDockWiring* of(const QObject* delegate);

    // The service's tools: the preference tool with the root of the platform's preference files in
    // its environment; none (a service that cannot hide) when the domains are not kept in files.
    static SystemDockService::Environment environmentFor(const platform::Platform& platform, const QuaymarkFolders& folders,
                                                         QuaymarkRuntimeStore& runtime);

    ~SystemDockWiring() override;

    SystemDockService& service() { return *m_service; }
    // For AppState: hides at start when the stored choice says so.
    std::shared_ptr<SystemDockSeam> seam() const;
    void applicationWillTerminate();

private:
    SystemDockWiring(std::shared_ptr<SystemDockService> service, QObject* parent);
    std::shared_ptr<SystemDockService> m_service;
};

} // namespace quaymark
