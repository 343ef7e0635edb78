#include "Views/AppLibrary/ApplicationDrawerAppGridSection.hpp"

#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridAnimationMotion.hpp"

namespace quaymark {

ApplicationDrawerAppGridSection::ApplicationDrawerAppGridSection(Scheduler& scheduler, QWidget* parent,
                                                                 ApplicationDrawerAppGridSectionEnvironment environment)
    : m_environment(std::move(environment))
{
    auto* view = new ApplicationDrawerAppGridView(scheduler, parent);
    m_view = view;
    if (m_environment.motionAllowed)
        view->setMotionAllowed(m_environment.motionAllowed);
    if (m_environment.iconDragInProgress)
        view->setIconDragInProgress(m_environment.iconDragInProgress);
    if (m_environment.shimmerEpoch)
        view->setShimmerEpoch(m_environment.shimmerEpoch);
    m_motion = std::make_unique<ApplicationDrawerGridAnimationMotion>(scheduler, *view);
    view->setMotion(m_motion.get());
    // A widget deleted with its parent takes its motion along before any frame could reach it.
    QObject::connect(view, &QObject::destroyed, view, [this] {
        m_motion.reset();
    });
}

ApplicationDrawerAppGridSection::~ApplicationDrawerAppGridSection()
{
    if (ApplicationDrawerAppGridView* view = m_view.data()) {
        QObject::disconnect(view, &QObject::destroyed, view, nullptr);
        view->setMotion(nullptr);
        m_motion.reset();
        delete view;
    }
}

const ApplicationDrawerGridAnimations* ApplicationDrawerAppGridSection::animations() const
{
    return m_motion ? &m_motion->animations() : nullptr;
}

QWidget* ApplicationDrawerAppGridSection::widget()
{
    return m_view.data();
}

void ApplicationDrawerAppGridSection::configure(const ApplicationDrawerSectionGridConfiguration& configuration)
{
    ApplicationDrawerAppGridView* view = m_view.data();
    if (!view)
        return;
    ApplicationDrawerGridMetrics metrics;
    metrics.itemWidth = configuration.itemWidth;
    metrics.itemHeight = configuration.itemHeight;
    metrics.columnCount = configuration.columnCount;
    metrics.columnSpacing = configuration.columnSpacing;
    metrics.rowSpacing = configuration.rowSpacing;
    metrics.iconSize = configuration.iconSize;
    metrics.showsTitle = configuration.showsTitle;
    metrics.titleFontSize = configuration.titleFontSize;
    view->setMetrics(metrics);
    view->setSubsections(configuration.subsections);
    view->setSelectedAppID(configuration.selectedAppID);
    view->groupID = configuration.groupID;
    view->allowsDrag = configuration.allowsDrag;
    view->tooltipFontSize = configuration.tooltipFontSize;
    view->tooltipMeasurementFontSize = configuration.tooltipMeasurementFontSize;

    ApplicationDrawerGridCallbacks callbacks;
    if (configuration.beginDrag)
        callbacks.beginDrag = [begin = configuration.beginDrag](const LaunchpadAppInfo& app, int index, QPointF, QPointF) {
            begin(app, index);
        };
    callbacks.tooltipText = configuration.tooltipText;
    callbacks.hoverActions = configuration.hoverActions;
    callbacks.openApp = configuration.openApp;
    callbacks.makeMenu = configuration.makeMenu;
    callbacks.makeBlankMenu = configuration.makeBlankMenu;
    callbacks.beginContextMenu = m_environment.beginContextMenu;
    callbacks.endContextMenu = m_environment.endContextMenu;
    view->callbacks = std::move(callbacks);
}

void ApplicationDrawerAppGridSection::setActiveAppID(const std::optional<QString>& id)
{
    if (m_view)
        m_view->setActiveAppID(id);
}

ApplicationDrawerGridReorderFrames ApplicationDrawerAppGridSection::reorderFrames() const
{
    return m_motion ? m_motion->animations().reorderFrames() : ApplicationDrawerGridReorderFrames();
}

void ApplicationDrawerAppGridSection::updateApps(const QList<ApplicationDrawerGridApp>& items, const QSet<QString>& animatedRemovalIDs,
                                                 const ApplicationDrawerGridReorderFrames& previousFrames)
{
    if (!m_view)
        return;
    m_view->updateApps(items, animatedRemovalIDs, previousFrames);
    if (m_view)
        m_view->update();
}

QList<ApplicationDrawerGridApp> ApplicationDrawerAppGridSection::apps() const
{
    return m_view ? m_view->apps() : QList<ApplicationDrawerGridApp>();
}

QRectF ApplicationDrawerAppGridSection::rectForItem(int index) const
{
    return m_view ? m_view->rectForItem(index) : QRectF();
}

QRectF ApplicationDrawerAppGridSection::iconRect(const QRectF& cellRect) const
{
    return m_view ? m_view->iconRect(cellRect) : QRectF();
}

std::optional<int> ApplicationDrawerAppGridSection::itemIndex(QPointF point) const
{
    return m_view ? m_view->targetIndex(point) : std::nullopt;
}

QImage ApplicationDrawerAppGridSection::dragImage(const LaunchpadAppInfo& app) const
{
    return m_view ? m_view->dragImage(app) : QImage();
}

void ApplicationDrawerAppGridSection::resetMouseDown()
{
    if (m_view)
        m_view->endPress();
}

ApplicationDrawerSectionGridFactory makeApplicationDrawerAppGridSectionFactory(Scheduler& scheduler,
                                                                              ApplicationDrawerAppGridSectionEnvironment environment)
{
    // One phase for every section of the drawer.
    if (!environment.shimmerEpoch)
        environment.shimmerEpoch = std::make_shared<std::optional<double>>();
    return [&scheduler, environment = std::move(environment)](QWidget* parent) -> std::unique_ptr<ApplicationDrawerSectionGrid> {
        return std::make_unique<ApplicationDrawerAppGridSection>(scheduler, parent, environment);
    };
}

} // namespace quaymark
