#include "App/SystemMotion/SystemMotionWiring.hpp"

#include "App/DesktopIdentity.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/SystemMotion/ProcessMotionDefaultsRunner.hpp"
#include "Services/SystemMotion/SystemMotionEffectsService.hpp"
#include "Services/SystemMotion/SystemMotionEffectsSettingsWindowService.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSettingsView.hpp"

#include <QTimer>

namespace quaymark {

QString SystemMotionWiring::onlyDesktopMotionReason()
{
    return QuaymarkL10n::text(QStringLiteral("motion.option.macOnly"),
                              QStringLiteral("This desktop has no switch of its own for this motion effect; Reduce Motion turns its animations off."));
}

SystemMotionWiring::SystemMotionWiring(const platform::Platform& platform, QuaymarkConfigurationStore& configuration,
                                       QuaymarkRuntimeStore& runtime, Scheduler& scheduler)
{
    // The user's own desktop has no simulated preferences to write nor system processes to restart.
    const bool ownDesktop = !DesktopIdentity::isDemoDesktop(platform);
    auto runner = std::make_shared<ProcessMotionDefaultsRunner>(ownDesktop ? nullptr : platform.preferenceDomains,
                                                                ownDesktop ? ProcessMotionDefaultsRunner::RestartProcess()
                                                                           : platform.restartSystemProcess,
                                                                platform.desktopAnimations);
    SystemMotionEffectsService::Environment environment;
    environment.withDesktopAnimations = runner->handlesDesktopAnimations();
    environment.desktopOnly = ownDesktop;
    environment.runner = std::move(runner);
    environment.configuration = &configuration;
    environment.runtime = &runtime;
    environment.notifications = &NotificationCenter::shared();
    m_service = std::make_unique<SystemMotionEffectsService>(std::move(environment));

    SystemMotionEffectsSettingsWindowService::Environment window;
    SystemMotionEffectsService* service = m_service.get();
    QuaymarkConfigurationStore* store = &configuration;
    Scheduler* spinnerScheduler = &scheduler;
    window.makeContent = [service, store, spinnerScheduler](double panelFontSize, std::function<void()> onClose) -> QWidget* {
        const QSet<QString> stored =
            store->withConfiguration([](const QuaymarkConfiguration& configuration) { return configuration.motionOptionIDs; });
        auto* view = new SystemMotionEffectsSettingsView(
            panelFontSize, stored, [service](QSet<QString> ids) { return service->setSelectedOptionIDs(std::move(ids)); },
            std::move(onClose), spinnerScheduler);
        if (service->isDesktopOnly())
            view->setOnlyDesktopMotion(onlyDesktopMotionReason());
        return view;
    };
    m_windowService = std::make_unique<SystemMotionEffectsSettingsWindowService>(std::move(window));
    SystemMotionEffectsService::installShared(m_service.get());
    SystemMotionEffectsSettingsWindowService::installShared(m_windowService.get());
    // Development: the window opens at start when asked for (its drawer tile is not built yet).
    if (qEnvironmentVariableIntValue("QUAYMARK_DEBUG_OPEN_MOTION_WINDOW") == 1)
        QTimer::singleShot(0, m_windowService.get(), [windows = m_windowService.get()] { windows->open(13); });
}

SystemMotionWiring::~SystemMotionWiring()
{
    if (SystemMotionEffectsSettingsWindowService::shared() == m_windowService.get())
        SystemMotionEffectsSettingsWindowService::installShared(nullptr);
    if (SystemMotionEffectsService::shared() == m_service.get())
        SystemMotionEffectsService::installShared(nullptr);
}

} // namespace quaymark
