#include "Views/RunningAppsList/Drag/RunningAppsGroupDrag.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"

#include <QCoreApplication>
#include <QMouseEvent>

namespace quaymark {

namespace {
const QString groupDragAppOrderKey = QStringLiteral("Quaymark.verticalRunningAppOrder.v1");
const QString groupDragWindowOrderKey = QStringLiteral("Quaymark.verticalWindowOrder.v1");
} // namespace

RunningAppsGroupDrag::RunningAppsGroupDrag(PanelGroupReorder& reorder, Scheduler& scheduler,
                                           RunningAppsListModel* model, QObject* parent)
    : QObject(parent)
    , m_reorder(reorder)
    , m_scheduler(scheduler)
    , m_model(model)
{
    // A drag dropped under the pointer (the panel hid) is over: the pointer starts no new one.
    connect(&m_reorder, &PanelGroupReorder::sessionChanged, this, [this] {
        if (!m_reorder.session())
            stopTracking();
    });
}

void RunningAppsGroupDrag::setScrollSpy(PanelScrollSpyLink* spy)
{
    m_spy = spy;
    QPointer<PanelScrollSpyLink> link = spy;
    m_reorder.setPendingScrollReset([link] {
        if (link)
            link->clearPendingGroup();
    });
}

double RunningAppsGroupDrag::yInSpace(const QPointF& globalPosition) const
{
    if (!m_space)
        return globalPosition.y();
    return m_space->mapFromGlobal(globalPosition).y();
}

QuaymarkConfigurationStore& RunningAppsGroupDrag::store() const
{
    if (QuaymarkConfigurationStore* environment = QuaymarkConfigurationStoreEnvironment::find(m_settingsOwner))
        return *environment;
    return m_store ? *m_store : QuaymarkConfigurationStore::shared();
}

void RunningAppsGroupDrag::dragChanged(const QString& groupID, double startY, double currentY, double fontSize)
{
    if (!m_reorder.session()) {
        if (m_exclusionHover)
            m_exclusionHover(true);
        QList<PanelListGroup> contentGroups;
        if (m_model)
            for (const auto& group : m_model->groups())
                if (group.hasContent)
                    contentGroups.append(group);
        m_reorder.begin(groupID, contentGroups, fontSize, startY);
    }
    m_reorder.move(currentY);
}

void RunningAppsGroupDrag::track(const QString& groupID, double startY, double fontSize)
{
    if (!m_tracking)
        qApp->installEventFilter(this);
    m_tracking = Tracking{groupID, startY, fontSize};
}

void RunningAppsGroupDrag::stopTracking()
{
    if (!m_tracking)
        return;
    m_tracking.reset();
    qApp->removeEventFilter(this);
}

bool RunningAppsGroupDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_tracking)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            // The release went somewhere this filter never saw: end as it would have.
            const QString id = m_tracking->groupID;
            stopTracking();
            dragEnded(id);
            return false;
        }
        dragChanged(m_tracking->groupID, m_tracking->startY, yInSpace(mouse->globalPosition()), m_tracking->fontSize);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString id = m_tracking->groupID;
        stopTracking();
        // Storing the order rebuilds the list, perhaps the very widget this release is for: it is
        // handled once the event has been delivered.
        QMetaObject::invokeMethod(this, [this, id] { dragEnded(id); }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RunningAppsGroupDrag::dragEnded(const QString& groupID)
{
    const std::optional<QStringList> order = m_reorder.finish();
    if (!order)
        return;
    const QList<PanelListGroup> allGroups = m_model ? m_model->groups() : QList<PanelListGroup>{};
    saveBarOrder(RunningAppsBarOrder::groupsInOrder(*order, allGroups));
    Q_EMIT orderSaved(*order);
    m_dismissTask = ScheduledTask(&m_scheduler, m_scheduler.after(dismissDelay, this, [this, groupID] {
        if (m_spy)
            m_spy->scrollToGroup(groupID);
        m_reorder.dismiss();
    }));
}

void RunningAppsGroupDrag::saveBarOrder(const QList<PanelListGroup>& groups)
{
    QuaymarkConfigurationStore& target = store();
    const auto [savedOrder, windowOrder] = target.withConfiguration([](const QuaymarkConfiguration& configuration) {
        return std::pair(configuration.runningApps.verticalOrder, VerticalWindowOrder(configuration.runningApps.windowOrder));
    });
    QStringList listed;
    QList<RunningAppInfo> running;
    if (m_model) {
        for (const auto& app : m_model->verticalApps())
            listed.append(app.id);
        running = m_model->inputs().runningApps;
    }
    const auto saved = RunningAppsBarOrder::savedOrder(groups, listed, savedOrder, running, windowOrder);
    target.set(saved.appOrder.join(QLatin1Char('\n')), groupDragAppOrderKey);
    if (saved.windowOrder != windowOrder)
        target.set(saved.windowOrder.rawValue(), groupDragWindowOrderKey);
}

} // namespace quaymark
