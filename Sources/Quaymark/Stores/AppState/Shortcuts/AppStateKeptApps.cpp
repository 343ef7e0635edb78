#include "Stores/AppState/AppState.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

namespace quaymark {

void AppState::setKeptApps(QList<KeptDockApp> apps)
{
    m_apps.keptApps = std::move(apps);
    if (QuaymarkConfigurationStore* configuration = m_env.configuration) {
        const QList<KeptDockApp>& stored = m_apps.keptApps;
        configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.keptApps = stored; });
    }
    refreshRunningApps(false, true);
}

} // namespace quaymark
