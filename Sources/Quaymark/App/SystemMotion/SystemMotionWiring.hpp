#pragma once

#include "Platform/Platform.hpp"

#include <QString>

#include <memory>

namespace quaymark {

class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class Scheduler;
class SystemMotionEffectsService;
class SystemMotionEffectsSettingsWindowService;

// The reduce-motion switch and its options window, over the platform's preference domains and
// process restarts (and the desktop's animation switch where there is one). Installs both as
// the program's shared instances for as long as it lives. Main thread.
class SystemMotionWiring {
public:
    SystemMotionWiring(const platform::Platform& platform, QuaymarkConfigurationStore& configuration, QuaymarkRuntimeStore& runtime,
                       Scheduler& scheduler);
    ~SystemMotionWiring();

    // Why an option other than Reduce Motion is unavailable on the user's own desktop.
    static QString onlyDesktopMotionReason();

    SystemMotionEffectsService& service() { return *m_service; }

private:
    std::unique_ptr<SystemMotionEffectsService> m_service;
    std::unique_ptr<SystemMotionEffectsSettingsWindowService> m_windowService;
};

} // namespace quaymark
