#include "Views/AppLibrary/ApplicationDrawerGridAnimationMotion.hpp"

#include <QPainter>
#include <QRegion>

#include <cmath>

namespace quaymark {

ApplicationDrawerGridAnimationMotion::ApplicationDrawerGridAnimationMotion(Scheduler& scheduler, ApplicationDrawerAppGridView& grid)
    : m_grid(grid), m_animations(scheduler, makeHost())
{
}

ApplicationDrawerGridAnimationMotion::~ApplicationDrawerGridAnimationMotion() = default;

ApplicationDrawerGridAnimations::Host ApplicationDrawerGridAnimationMotion::makeHost()
{
    ApplicationDrawerGridAnimations::Host host;
    host.cells = [this] {
        QList<ApplicationDrawerGridAnimations::Cell> cells;
        const auto geometry = m_grid.geometry();
        const auto& apps = m_grid.apps();
        cells.reserve(apps.size());
        for (int i = 0; i < apps.size(); ++i)
            cells.append({apps[i].app.id, geometry.rectForItem(i)});
        return cells;
    };
    host.activeAppID = [this] { return m_grid.activeAppID(); };
    host.visibleRect = [this] { return QRectF(m_grid.visibleRegion().boundingRect()); };
    host.iconRect = [this](const QRectF& cell) { return m_grid.iconRect(cell); };
    host.isInWindow = [this] { return m_grid.isVisible(); };
    host.renderDecorations = [this](const QString& id, const QSizeF& size) {
        const auto index = m_grid.indexOf(id);
        if (!index || size.isEmpty())
            return QImage();
        const double ratio = m_grid.backingScale();
        QImage image(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        m_grid.drawCellDecorations(painter, m_grid.apps()[*index], QRectF(QPointF(), size));
        painter.end();
        return image;
    };
    host.repaint = [this](std::optional<QRectF> rect) { applyFrame(rect); };
    host.motionAllowed = [this] { return m_grid.motionAllowed(); };
    return host;
}

void ApplicationDrawerGridAnimationMotion::applyFrame(std::optional<QRectF> rect)
{
    QSet<QString> placed;
    for (const auto& cell : m_grid.apps()) {
        const QString& id = cell.app.id;
        if (!m_animations.hasReorderTarget(id) || placed.contains(id))
            continue;
        placed.insert(id);
        if (!m_placedIDs.contains(id))
            m_grid.setReorderSnapshot(id, true);
        m_grid.setReorderTarget(id, m_animations.reorderTarget(id));
        if (IconSlotView* slot = m_grid.slot(id))
            if (const auto frame = m_animations.slotFrame(id))
                slot->setFrame(*frame);
    }
    // A move that ended or was cancelled leaves its slot in the cell's icon square.
    for (const QString& id : std::as_const(m_placedIDs)) {
        if (placed.contains(id))
            continue;
        m_grid.setReorderTarget(id, std::nullopt);
        m_grid.setReorderSnapshot(id, false);
        if (IconSlotView* slot = m_grid.slot(id))
            if (const auto cell = m_grid.cellFrame(id))
                slot->setFrame(m_grid.iconRect(*cell));
    }
    m_placedIDs = std::move(placed);
    if (rect)
        m_grid.update(rect->toAlignedRect().adjusted(-2, -2, 2, 2));
    else
        m_grid.update();
}

void ApplicationDrawerGridAnimationMotion::animateReorder(ApplicationDrawerAppGridView&, const QHash<QString, QRectF>& fromFrames)
{
    m_animations.animateReorder(fromFrames);
}

void ApplicationDrawerGridAnimationMotion::animateRemovedIcons(ApplicationDrawerAppGridView&,
                                                               const QList<ApplicationDrawerGridRemovedCell>& removed)
{
    QList<ApplicationDrawerGridAnimations::RemovedIcon> icons;
    icons.reserve(removed.size());
    for (const auto& entry : removed)
        icons.append({entry.app, entry.rect});
    m_animations.animateRemovedIcons(icons);
}

void ApplicationDrawerGridAnimationMotion::paintUnderIcons(QPainter& painter) const
{
    m_animations.paintSnapshots(painter);
}

void ApplicationDrawerGridAnimationMotion::paintOverIcons(QPainter& painter) const
{
    m_animations.paintGhosts(painter);
}

} // namespace quaymark
