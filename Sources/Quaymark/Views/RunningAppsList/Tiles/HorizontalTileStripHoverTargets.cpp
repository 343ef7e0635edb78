// The strip's tiles in the dock hover: one hover target per tile, whose enter and leave decide
// the hovered tile, and the magnifier's record deciding which tile grows.

#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Support/DockTiles/DockHoverTargetView.hpp"
#include "Views/RunningAppsState.hpp"

namespace quaymark {

void HorizontalTileStrip::connectDockHover()
{
    if (!m_state || !m_state->dockHoverTracker() || !m_state->dockHoverMagnifier())
        return;
    m_hoverTracker = m_state->dockHoverTracker();
    m_magnifier = m_state->dockHoverMagnifier();
    m_hoverTracker->watchRow(this);
    connect(m_magnifier, &DockHoverMagnifier::magnifiedKeyChanged, this, [this] { magnify(magnifiedTileID()); });
}

QString HorizontalTileStrip::hoverKey(const QString& appID) const
{
    return QStringLiteral("tile.%1.%2").arg(int(m_scope)).arg(appID);
}

std::optional<QString> HorizontalTileStrip::magnifiedTileID() const
{
    if (!m_magnifier || !m_magnifier->magnifiedKey())
        return std::nullopt;
    for (const RunningAppInfo& app : m_apps)
        if (hoverKey(app.id) == *m_magnifier->magnifiedKey())
            return app.id;
    return std::nullopt;
}

void HorizontalTileStrip::syncHoverTargets(const std::optional<RunningAppInfo>& left, const QRect& leftFrame)
{
    QSet<QString> shown;
    for (const RunningAppInfo& app : m_apps)
        if (!m_foreignIDs.contains(app.id)) // a foreign cell has a hover of its own
            shown.insert(app.id);
    DockHoverTargetView* leftTarget = left ? m_hoverTargets.value(left->id) : nullptr;
    const bool leftStillHovered = leftTarget && shown.contains(left->id) && m_hoverTracker->hovered() == leftTarget;

    // The targets of tiles gone leave the map first: their leave may bring another reload.
    QList<DockHoverTargetView*> gone;
    for (auto it = m_hoverTargets.begin(); it != m_hoverTargets.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        gone.append(it.value());
        it = m_hoverTargets.erase(it);
    }
    for (DockHoverTargetView* target : std::as_const(gone)) {
        target->hide();
        target->deleteLater();
    }
    for (const RunningAppInfo& app : m_apps) {
        if (m_hoverTargets.contains(app.id) || !shown.contains(app.id))
            continue;
        auto* target = new DockHoverTargetView(*m_hoverTracker, this);
        const QString id = app.id;
        target->setScreenFrameProvider([this, id, alive = m_hoverAlive]() -> std::optional<QRectF> {
            if (!*alive)
                return std::nullopt;
            const qsizetype index = tileIDs().indexOf(id);
            if (index < 0)
                return std::nullopt;
            const QRect frame = tileFrame(int(index));
            return QRectF(QPointF(mapToGlobal(frame.topLeft())), QSizeF(frame.size()));
        });
        target->setHandler([this, id, alive = m_hoverAlive](bool hovering, const QRectF& frame) {
            if (*alive)
                trackedHover(id, hovering, frame);
        });
        target->setGeometry(rect());
        target->show();
        m_hoverTargets.insert(id, target);
    }

    if (leftStillHovered) {
        // The same tile under the resting pointer stays hovered without a word.
        const int index = int(tileIDs().indexOf(left->id));
        m_hovered = index;
        m_hoveredFrame = tileFrame(index);
        return;
    }
    if (left) {
        hideTooltip();
        reportHover(*left, leftFrame, false);
    }
}

void HorizontalTileStrip::trackedHover(const QString& appID, bool hovering, const QRectF& screenFrame)
{
    if (!m_magnifier)
        return;
    const QString key = hoverKey(appID);
    if (hovering) {
        const int index = int(tileIDs().indexOf(appID));
        if (index < 0 || m_reorder)
            return;
        m_magnifier->magnify(key, screenFrame);
        setHovered(index);
        return;
    }
    m_magnifier->release(key);
    if (m_hovered < 0 || m_hovered >= m_apps.size() || m_apps[m_hovered].id != appID)
        return;
    if (isVisible()) {
        setHovered(-1);
    } else {
        // Going away: the hover is dropped without a report, as the strip's hide drops it.
        m_hovered = -1;
        m_hoveredFrame = QRect();
    }
}

} // namespace quaymark
