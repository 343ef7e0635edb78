#include "Services/DockTiles/DockHoverMagnifier.hpp"

#include "Support/HoverDiagnostics.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

namespace quaymark {

DockHoverMagnifier& DockHoverMagnifier::shared()
{
    static DockHoverMagnifier* instance = new DockHoverMagnifier();
    return *instance;
}

DockHoverMagnifier::DockHoverMagnifier(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

bool DockHoverMagnifier::isMagnificationAllowed() const
{
    if (m_environment.magnificationAllowed)
        return m_environment.magnificationAllowed();
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

bool DockHoverMagnifier::isDragging() const
{
    return m_environment.dragging ? m_environment.dragging() : IconDragController::isDragging();
}

void DockHoverMagnifier::magnify(const QString& key, const std::optional<QRectF>& frame)
{
    Q_UNUSED(frame);
    HoverDiagnostics::magnified(key);
    setMagnifiedKey(isMagnificationAllowed() ? std::optional<QString>(key) : std::nullopt);
}

void DockHoverMagnifier::release(const QString& key)
{
    const bool cleared = m_magnifiedKey == key;
    if (cleared)
        setMagnifiedKey(std::nullopt);
    HoverDiagnostics::released(key, cleared);
}

double DockHoverMagnifier::scale(const QString& key) const
{
    const bool magnified = m_magnifiedKey == key;
    return magnified && !isDragging() && isMagnificationAllowed() ? kMagnifiedScale : 1.0;
}

std::optional<QEasingCurve> DockHoverMagnifier::animation() const
{
    if (!isMagnificationAllowed())
        return std::nullopt;
    return QEasingCurve(QEasingCurve::OutQuad);
}

void DockHoverMagnifier::setMagnifiedKey(std::optional<QString> key)
{
    if (key == m_magnifiedKey)
        return;
    m_magnifiedKey = std::move(key);
    Q_EMIT magnifiedKeyChanged();
}

} // namespace quaymark
