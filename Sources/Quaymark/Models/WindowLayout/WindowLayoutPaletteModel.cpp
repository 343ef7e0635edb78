#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"

namespace quaymark {

WindowLayoutPaletteModel::WindowLayoutPaletteModel(QObject* parent) : QObject(parent) {}

namespace {

template <typename T>
bool assignPaletteValue(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void WindowLayoutPaletteModel::setAppName(const QString& name)
{
    if (assignPaletteValue(m_appName, name))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setAppIcon(const QIcon& icon)
{
    if (icon.isNull() && m_appIcon.isNull())
        return;
    if (!icon.isNull() && !m_appIcon.isNull() && icon.cacheKey() == m_appIcon.cacheKey())
        return;
    m_appIcon = icon;
    Q_EMIT changed();
}

void WindowLayoutPaletteModel::setHover(const std::optional<Hover>& hover)
{
    if (assignPaletteValue(m_hover, hover))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setHoveredControl(const std::optional<Control>& control)
{
    if (assignPaletteValue(m_hoveredControl, control))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setCurrentDisplayID(const std::optional<quint32>& displayID)
{
    if (assignPaletteValue(m_currentDisplayID, displayID))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setKeepsSize(bool keepsSize)
{
    if (assignPaletteValue(m_keepsSize, keepsSize))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setWindowSize(const std::optional<QSizeF>& size)
{
    if (assignPaletteValue(m_windowSize, size))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setCanRestoreSize(bool canRestore)
{
    if (assignPaletteValue(m_canRestoreSize, canRestore))
        Q_EMIT changed();
}

void WindowLayoutPaletteModel::setRegions(quint32 displayID, const QList<Region>& regions)
{
    m_regions.insert(displayID, regions);
}

bool WindowLayoutPaletteModel::regionContains(const QRectF& frame, const QPointF& point)
{
    const QRectF r = frame.normalized();
    if (r.isEmpty())
        return false;
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

void WindowLayoutPaletteModel::pointerMoved(const std::optional<QPointF>& point, quint32 displayID)
{
    if (!point) {
        if (m_hover && m_hover->displayID == displayID)
            setHover(std::nullopt);
        if (m_currentDisplayID == displayID && m_hoveredControl)
            setHoveredControl(std::nullopt);
        return;
    }
    if (m_currentDisplayID != displayID)
        setCurrentDisplayID(displayID);

    const Region* firstSub = nullptr;
    const Region* firstTile = nullptr;
    const Region* firstControl = nullptr;
    const auto found = m_regions.constFind(displayID);
    if (found != m_regions.constEnd()) {
        for (const Region& region : *found) {
            if (!regionContains(region.frame, *point))
                continue;
            if (region.sub && !firstSub)
                firstSub = &region;
            if (region.layout && !firstTile)
                firstTile = &region;
            if (region.control && !firstControl)
                firstControl = &region;
        }
    }
    std::optional<Hover> hover;
    std::optional<Control> control;
    if (firstSub && firstSub->layout)
        hover = Hover{displayID, *firstSub->layout, firstSub->sub};
    else if (firstTile)
        hover = Hover{displayID, *firstTile->layout, std::nullopt};
    else if (firstControl)
        control = firstControl->control;
    setHover(hover);
    setHoveredControl(control);
}

void WindowLayoutPaletteModel::pick(WindowLayout layout, quint32 displayID)
{
    WindowLayout applied = layout;
    if (m_hover && m_hover->displayID == displayID && m_hover->layout == layout && m_hover->sub)
        applied = *m_hover->sub;
    onPick(displayID, applied);
}

} // namespace quaymark
