#include "Views/Panel/List/PanelListNavigator.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"


namespace quaymark {

namespace {
PanelListNavigator* listNavigatorInstalled = nullptr;
const QString listNavigatorPanelDidHide = QStringLiteral("Quaymark.panelDidHide");
constexpr int kListNavigatorClosedStep = 20;
} // namespace

PanelListNavigator::PanelListNavigator(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    Q_ASSERT(m_environment.scheduler);
    QuaymarkRuntimeStore& runtime = m_environment.runtimeStore ? *m_environment.runtimeStore : QuaymarkRuntimeStore::shared();
    QuaymarkConfigurationStore& configuration =
        m_environment.configuration ? *m_environment.configuration : QuaymarkConfigurationStore::shared();
    // A mode saved at run time wins over the configuration's, which wins over "time".
    m_mode = runtime.value(modeKey, configuration.value(modeKey, timeMode));
    NotificationCenter& notifications =
        m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared();
    notifications.observe(listNavigatorPanelDidHide, this, [this](const Notification&) { panelDidHide(); });
}

PanelListNavigator::~PanelListNavigator()
{
    if (listNavigatorInstalled == this)
        listNavigatorInstalled = nullptr;
}

PanelListNavigator& PanelListNavigator::shared()
{
    if (listNavigatorInstalled)
        return *listNavigatorInstalled;
    static QtScheduler* scheduler = new QtScheduler();
    static PanelListNavigator* fallback = [] {
        Environment environment;
        environment.scheduler = scheduler;
        auto* navigator = new PanelListNavigator(std::move(environment));
        PanelPageTransition& transition = PanelPageTransition::shared();
        transition.setPageCompleteProbe([navigator] { return navigator->isRenderingComplete(); });
        QObject::connect(navigator, &PanelListNavigator::renderLimitChanged, &transition,
                         &PanelPageTransition::pageMayBeReady);
        return navigator;
    }();
    return *fallback;
}

void PanelListNavigator::installShared(PanelListNavigator* navigator)
{
    listNavigatorInstalled = navigator;
}

PanelPageTransition& PanelListNavigator::pageTransition() const
{
    return m_environment.pageTransition ? *m_environment.pageTransition : PanelPageTransition::shared();
}

PanelListScrollSpy& PanelListNavigator::scrollSpy() const
{
    return m_environment.scrollSpy ? *m_environment.scrollSpy : PanelListScrollSpy::shared();
}

PanelListNavigator::Published PanelListNavigator::published() const
{
    return {m_mode, m_timeFilterGroupID, m_isShowingClosed, m_closedFilterID, m_renderLimit};
}

void PanelListNavigator::announce(const Published& before)
{
    if (before.mode != m_mode)
        Q_EMIT modeChanged();
    if (before.timeFilterGroupID != m_timeFilterGroupID)
        Q_EMIT timeFilterGroupIDChanged();
    if (before.isShowingClosed != m_isShowingClosed)
        Q_EMIT showingClosedChanged();
    if (before.closedFilterID != m_closedFilterID)
        Q_EMIT closedFilterIDChanged();
    if (before.renderLimit != m_renderLimit)
        Q_EMIT renderLimitChanged();
}

void PanelListNavigator::setTimeFilterGroupID(std::optional<QString> groupID)
{
    const Published before = published();
    m_timeFilterGroupID = std::move(groupID);
    announce(before);
}

void PanelListNavigator::setClosedFilterID(std::optional<QString> filterID)
{
    const Published before = published();
    m_closedFilterID = std::move(filterID);
    announce(before);
}

void PanelListNavigator::raiseClosedPulse()
{
    ++m_closedPulse;
    Q_EMIT closedPulseChanged();
}

void PanelListNavigator::listReplaced() const
{
    if (m_listReplaced)
        m_listReplaced();
}

void PanelListNavigator::panelDidHide()
{
    if (!m_isShowingClosed)
        return;
    const Published before = published();
    m_isShowingClosed = false;
    m_closedFilterID.reset();
    announce(before);
}

void PanelListNavigator::pushTransition(bool towardNext, std::function<void()> swap)
{
    PanelPageTransition& transition = pageTransition();
    // A slide shows and started moments ago: the page changes without another one.
    if (transition.blocksNewTransition()) {
        swap();
        return;
    }
    QPointer<PanelListNavigator> navigator(this);
    transition.run(towardNext, std::move(swap), [navigator] {
        if (navigator)
            navigator->listReplaced();
    });
}

void PanelListNavigator::setClosedVisible(bool visible, int total, bool clearTimeFilter)
{
    const Published before = published();
    m_isShowingClosed = visible;
    m_closedFilterID.reset();
    if (clearTimeFilter)
        m_timeFilterGroupID.reset();
    m_renderLimit = kListNavigatorClosedStep;
    announce(before);
    PanelListScrollSpy& spy = scrollSpy();
    spy.scrollToDocumentY(0);
    spy.refresh();
    renderProgressively(kListNavigatorClosedStep, total);
}

void PanelListNavigator::showClosed(int closedTotal, int timelineTotal)
{
    if (m_mode != timeMode || m_isShowingClosed)
        return;
    m_timelineTotal = timelineTotal;
    pushTransition(true, [this, closedTotal] { setClosedVisible(true, closedTotal, false); });
}

void PanelListNavigator::leaveClosed(bool clearTimeFilter)
{
    if (!m_isShowingClosed)
        return;
    pushTransition(false, [this, clearTimeFilter] { setClosedVisible(false, m_timelineTotal, clearTimeFilter); });
}

void PanelListNavigator::switchMode(const QString& mode, int total)
{
    if (mode == m_mode)
        return;
    const int step = mode == timeMode ? timeStep : appStep;
    const Published before = published();
    m_mode = mode;
    m_renderLimit = step;
    m_timeFilterGroupID.reset();
    m_isShowingClosed = false;
    m_closedFilterID.reset();
    announce(before);

    QuaymarkRuntimeStore* runtime = m_environment.runtimeStore ? m_environment.runtimeStore : &QuaymarkRuntimeStore::shared();
    auto save = [runtime, mode] { runtime->set(mode, modeKey); };
    if (m_environment.background)
        m_environment.background(std::move(save));
    else
        SerialQueue::runConcurrently(std::move(save));
    renderProgressively(step, total);
}

void PanelListNavigator::renderProgressively(int step, int total)
{
    m_renderTask.cancel();
    const quint64 generation = ++m_renderGeneration;
    // The first look comes on the next turn, as the first screenful is already set.
    m_renderTask = ScheduledTask(m_environment.scheduler, m_environment.scheduler->after(Duration(0), this, [=, this] {
        continueRendering(generation, step, total);
    }));
}

void PanelListNavigator::continueRendering(quint64 generation, int step, int total)
{
    if (generation != m_renderGeneration)
        return;
    if (m_renderLimit < total) {
        m_renderTask = ScheduledTask(m_environment.scheduler,
                                     m_environment.scheduler->after(renderInterval, this, [=, this] {
                                         if (generation != m_renderGeneration)
                                             return;
                                         const Published before = published();
                                         m_renderLimit = step > unlimited - m_renderLimit ? unlimited : m_renderLimit + step;
                                         announce(before);
                                         continueRendering(generation, step, total);
                                     }));
        return;
    }
    const Published before = published();
    m_renderLimit = unlimited;
    announce(before);
}

} // namespace quaymark
