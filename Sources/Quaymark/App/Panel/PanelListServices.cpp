#include "App/Panel/PanelListServices.hpp"

#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

namespace quaymark {

PanelListServices::PanelListServices(Scheduler& scheduler, QuaymarkConfigurationStore& configuration,
                                     QuaymarkRuntimeStore& runtime, NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_spy(new PanelListScrollSpy(this))
    , m_transition(new PanelPageTransition(scheduler, nullptr, this))
{
    PanelListNavigator::Environment environment;
    environment.scheduler = &scheduler;
    environment.runtimeStore = &runtime;
    environment.configuration = &configuration;
    environment.notifications = &notifications;
    environment.pageTransition = m_transition;
    environment.scrollSpy = m_spy;
    m_navigator = new PanelListNavigator(std::move(environment), this);
    // The new page counts as laid out once every row of it is built.
    m_transition->setPageCompleteProbe([navigator = m_navigator] { return navigator->isRenderingComplete(); });
    connect(m_navigator, &PanelListNavigator::renderLimitChanged, m_transition, &PanelPageTransition::pageMayBeReady);
    PanelListScrollSpy::installShared(m_spy);
    PanelPageTransition::installShared(m_transition);
    PanelListNavigator::installShared(m_navigator);
    m_rowFrames = new TabRowFrameRegistry(this);
    m_rowRemoval = new PanelRowRemovalTransition({&scheduler, m_rowFrames, m_transition, {}}, this);
    TabRowFrameRegistry::installShared(m_rowFrames);
    PanelRowRemovalTransition::installShared(m_rowRemoval);
}

// Each of them uninstalls itself as it goes.
PanelListServices::~PanelListServices() = default;

} // namespace quaymark
