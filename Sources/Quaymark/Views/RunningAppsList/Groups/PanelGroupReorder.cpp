#include "Views/RunningAppsList/Groups/PanelGroupReorder.hpp"

#include "Services/Panel/PanelController.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

PanelGroupReorder::PanelGroupReorder(NotificationCenter* notifications, QObject* parent)
    : QObject(parent)
{
    if (notifications)
        notifications->observe(PanelController::didHideNotification, this, [this](const Notification&) { clear(); });
}

int PanelGroupReorder::slot(double mouseY, double stackTop, int count)
{
    if (count <= 0)
        return 0;
    const double raw = std::floor((mouseY - stackTop) / slotPitch);
    if (!std::isfinite(raw))
        return raw > 0 ? count - 1 : 0;
    return int(std::clamp(raw, 0.0, double(count - 1)));
}

void PanelGroupReorder::begin(const QString& draggedID, const QList<PanelListGroup>& groups, double fontSize,
                              double mouseY)
{
    Session session;
    session.groups = groups;
    for (const auto& group : groups)
        session.order.append(group.id);
    const qsizetype n = session.order.size();
    const qsizetype index = std::max<qsizetype>(session.order.indexOf(draggedID), 0);
    session.draggedID = draggedID;
    session.fontSize = fontSize;
    session.stackTop = std::max(std::min(m_areaHeight - stackMargin - (slotPitch * double(n) - 4),
                                         mouseY - slotPitch * double(index) - halfChip),
                                stackMargin);
    session.startY = session.mouseY = mouseY;
    store(std::move(session), false);
    if (m_pendingScrollReset)
        m_pendingScrollReset();
}

void PanelGroupReorder::move(double mouseY)
{
    if (!m_session || m_session->isSettling)
        return;
    Session session = *m_session;
    session.mouseY = mouseY;
    if (!session.hasMoved) {
        if (std::abs(mouseY - session.startY) < moveThreshold) {
            store(std::move(session), false);
            return;
        }
        session.hasMoved = true;
    }
    if (session.order.isEmpty()) {
        store(std::move(session), false);
        return;
    }
    const QString target = session.order[slot(mouseY, session.stackTop, int(session.order.size()))];
    if (target == session.draggedID) {
        session.siblingMovesPaused = false;
        store(std::move(session), false);
        return;
    }
    QHash<QString, QString> appOf;
    for (const auto& group : session.groups)
        if (!appOf.contains(group.id))
            appOf.insert(group.id, group.appID);
    const auto next = RunningAppsBarOrder::afterMove(session.order, session.draggedID, target, appOf,
                                                     session.siblingMovesPaused);
    if (!next) {
        store(std::move(session), false);
        return;
    }
    const auto targetApp = appOf.constFind(target);
    const auto draggedApp = appOf.constFind(session.draggedID);
    session.siblingMovesPaused = (targetApp == appOf.cend()) != (draggedApp == appOf.cend())
                              || (targetApp != appOf.cend() && *targetApp != *draggedApp);
    session.order = *next;
    store(std::move(session), true);
}

std::optional<QStringList> PanelGroupReorder::finish()
{
    if (!m_session || m_session->isSettling)
        return std::nullopt;
    QStringList start;
    for (const auto& group : m_session->groups)
        start.append(group.id);
    if (m_session->order == start) {
        clear();
        return std::nullopt;
    }
    Session session = *m_session;
    const qsizetype index = std::max<qsizetype>(session.order.indexOf(session.draggedID), 0);
    session.isSettling = true;
    session.mouseY = session.stackTop + slotPitch * double(index) + halfChip;
    QStringList order = session.order;
    store(std::move(session), true);
    return order;
}

void PanelGroupReorder::dismiss()
{
    if (m_session && m_session->isSettling)
        clear();
}

void PanelGroupReorder::store(Session session, bool animated)
{
    m_session = std::move(session);
    Q_EMIT sessionChanged(animated);
}

void PanelGroupReorder::clear()
{
    if (!m_session)
        return;
    m_session.reset();
    Q_EMIT sessionChanged(false);
}

} // namespace quaymark
