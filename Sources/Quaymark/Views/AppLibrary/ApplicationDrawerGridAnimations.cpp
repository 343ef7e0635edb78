#include "Views/AppLibrary/ApplicationDrawerGridAnimations.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QPainter>

#include <algorithm>

namespace quaymark {

namespace {

QRectF gridAnimationLerp(const QRectF& from, const QRectF& to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()), mix(from.height(), to.height())};
}

} // namespace

ApplicationDrawerGridAnimations::ApplicationDrawerGridAnimations(Scheduler& scheduler, Host host)
    : m_scheduler(scheduler), m_host(std::move(host))
{
}

ApplicationDrawerGridAnimations::~ApplicationDrawerGridAnimations()
{
    for (auto& [id, group] : m_groups)
        group.animator->stop();
    for (auto& ghost : m_ghosts)
        ghost->animator->stop();
}

bool ApplicationDrawerGridAnimations::motionAllowed() const
{
    if (m_host.motionAllowed)
        return m_host.motionAllowed();
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

bool ApplicationDrawerGridAnimations::isDragging() const
{
    return m_host.activeAppID && m_host.activeAppID().has_value();
}

double ApplicationDrawerGridAnimations::progress(const Move& move) const
{
    const auto group = m_groups.find(move.group);
    return group == m_groups.end() ? 1.0 : group->second.progress;
}

QRectF ApplicationDrawerGridAnimations::presentationFrame(const Move& move) const
{
    return gridAnimationLerp(move.from, move.to, progress(move));
}

void ApplicationDrawerGridAnimations::repaint(std::optional<QRectF> rect) const
{
    if (m_host.repaint)
        m_host.repaint(rect);
}

void ApplicationDrawerGridAnimations::retire(std::unique_ptr<Animator> animator)
{
    if (!animator)
        return;
    animator->stop();
    m_retired.push_back(std::move(animator));
}

ApplicationDrawerGridAnimations::Frames ApplicationDrawerGridAnimations::reorderFrames() const
{
    Frames frames;
    if (!isDragging() && m_moves.isEmpty())
        return frames;
    const QList<Cell> cells = m_host.cells ? m_host.cells() : QList<Cell>();
    for (const Cell& cell : cells) {
        if (frames.contains(cell.id))
            continue; // the first of a repeated id wins
        const auto move = m_moves.constFind(cell.id);
        frames.insert(cell.id, move == m_moves.constEnd() ? cell.rect : presentationFrame(*move));
    }
    return frames;
}

void ApplicationDrawerGridAnimations::cancelReorder()
{
    ++m_generation;
    for (auto& [id, group] : m_groups)
        retire(std::move(group.animator));
    m_groups.clear();
    m_moves.clear();
    if (!isDragging())
        m_images.clear();
    repaint(std::nullopt);
}

void ApplicationDrawerGridAnimations::dropUnusedGroups()
{
    QSet<quint64> used;
    for (const Move& move : std::as_const(m_moves))
        used.insert(move.group);
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (used.contains(it->first)) {
            ++it;
            continue;
        }
        retire(std::move(it->second.animator));
        it = m_groups.erase(it);
    }
}

void ApplicationDrawerGridAnimations::cacheImage(const QString& id, const QSizeF& size)
{
    if (!m_host.renderDecorations || m_images.contains(id))
        return;
    if (m_images.size() >= kMaxSnapshotImages)
        for (auto it = m_images.begin(); it != m_images.end();)
            it = m_moves.contains(it.key()) ? std::next(it) : m_images.erase(it);
    if (m_images.size() < kMaxSnapshotImages)
        m_images.insert(id, m_host.renderDecorations(id, size));
}

void ApplicationDrawerGridAnimations::animateReorder(const Frames& previous)
{
    dropRetired();
    const QList<Cell> cells = m_host.cells ? m_host.cells() : QList<Cell>();
    const std::optional<QString> active = m_host.activeAppID ? m_host.activeAppID() : std::nullopt;

    // An update that moves nothing leaves a running move alone.
    if (!m_moves.isEmpty()) {
        const bool anyMoved = std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) {
            if (cell.id == active)
                return false;
            const auto frame = previous.constFind(cell.id);
            return frame != previous.constEnd() && *frame != cell.rect;
        });
        if (!anyMoved)
            return;
    }
    if (!motionAllowed() || previous.isEmpty()) {
        cancelReorder();
        return;
    }

    const QRectF visible = m_host.visibleRect ? m_host.visibleRect() : QRectF();
    const quint64 group = m_generation + 1;
    QSet<QString> kept;
    QSet<QString> moving;
    QRectF bounds;
    for (const Cell& cell : cells) {
        if (cell.id == active || kept.contains(cell.id))
            continue;
        const auto frame = previous.constFind(cell.id);
        if (frame == previous.constEnd() || *frame == cell.rect)
            continue;
        if (!visible.intersects(*frame) && !visible.intersects(cell.rect))
            continue;
        kept.insert(cell.id);
        if (const auto existing = m_moves.constFind(cell.id); existing != m_moves.constEnd() && existing->to == cell.rect)
            continue; // already heading there
        moving.insert(cell.id);
        cacheImage(cell.id, cell.rect.size());
        Move move;
        move.from = *frame; // where it is drawn now, also when it was moving
        move.to = cell.rect;
        move.slotFrom = m_host.iconRect ? m_host.iconRect(*frame) : *frame;
        move.slotTo = m_host.iconRect ? m_host.iconRect(cell.rect) : cell.rect;
        move.group = group;
        m_moves.insert(cell.id, move);
        bounds = bounds.united(move.from).united(move.to);
    }
    for (auto it = m_moves.begin(); it != m_moves.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_moves.erase(it);
    dropUnusedGroups();
    repaint(std::nullopt);
    if (moving.isEmpty())
        return;

    m_generation = group;
    Group& entry = m_groups[group];
    entry.animator = std::make_unique<Animator>(m_scheduler, [this] { return motionAllowed(); });
    entry.bounds = bounds;
    entry.animator->animate(
        1, AnimationTiming::curve(kReorderSeconds, TimingCurve::easeInOut()),
        [this, group](double value) {
            const auto it = m_groups.find(group);
            if (it == m_groups.end())
                return;
            it->second.progress = value;
            repaint(it->second.bounds);
        },
        [this, group](Animator::Generation) { finishGroup(group); });
}

void ApplicationDrawerGridAnimations::finishGroup(quint64 group)
{
    // An older move's end leaves the newer snapshots in place.
    if (group != m_generation)
        return;
    QList<QRectF> frames;
    for (const Move& move : std::as_const(m_moves))
        frames.append(presentationFrame(move));
    m_moves.clear();
    for (auto& [id, entry] : m_groups)
        retire(std::move(entry.animator));
    m_groups.clear();
    for (const QRectF& frame : std::as_const(frames))
        repaint(frame);
    if (!isDragging())
        m_images.clear();
}

std::optional<QRectF> ApplicationDrawerGridAnimations::reorderTarget(const QString& id) const
{
    const auto move = m_moves.constFind(id);
    return move == m_moves.constEnd() ? std::nullopt : std::optional(move->to);
}

std::optional<QRectF> ApplicationDrawerGridAnimations::slotFrame(const QString& id) const
{
    const auto move = m_moves.constFind(id);
    if (move == m_moves.constEnd())
        return std::nullopt;
    return gridAnimationLerp(move->slotFrom, move->slotTo, progress(*move));
}

QList<ApplicationDrawerGridAnimations::Snapshot> ApplicationDrawerGridAnimations::snapshots() const
{
    QList<Snapshot> result;
    result.reserve(m_moves.size());
    for (auto it = m_moves.constBegin(); it != m_moves.constEnd(); ++it)
        result.append(Snapshot{it.key(), presentationFrame(*it), m_images.value(it.key())});
    return result;
}

void ApplicationDrawerGridAnimations::animateRemovedIcons(const QList<RemovedIcon>& removed)
{
    dropRetired();
    if ((m_host.isInWindow && !m_host.isInWindow()) || !motionAllowed())
        return;
    const qsizetype count = std::min<qsizetype>(removed.size(), kMaxRemovalGhostsPerUpdate);
    for (qsizetype i = 0; i < count; ++i) {
        const RemovedIcon& pair = removed[i];
        if (!pair.cell.app.hasIcon())
            continue; // not replaced by a later one
        if (static_cast<int>(m_ghosts.size()) >= kMaxLiveGhosts) {
            retire(std::move(m_ghosts.front()->animator));
            repaint(m_ghosts.front()->from);
            m_ghosts.erase(m_ghosts.begin());
        }
        auto ghost = std::make_unique<GhostState>();
        ghost->serial = ++m_ghostSerial;
        ghost->id = pair.cell.app.id;
        ghost->icon = pair.cell.app.icon;
        ghost->from = m_host.iconRect ? m_host.iconRect(pair.rect) : pair.rect;
        const double dx = ghost->from.width() * kGhostInsetFraction;
        const double dy = ghost->from.height() * kGhostInsetFraction;
        ghost->to = ghost->from.adjusted(dx, dy, -dx, -dy);
        ghost->animator = std::make_unique<Animator>(m_scheduler, [this] { return motionAllowed(); });
        Animator* animator = ghost->animator.get();
        const quint64 serial = ghost->serial;
        const QRectF bounds = ghost->from;
        GhostState* state = ghost.get();
        m_ghosts.push_back(std::move(ghost));
        animator->animate(
            1, AnimationTiming::curve(kRemovalSeconds, TimingCurve::easeOut()),
            [this, state, bounds](double value) {
                state->progress = value;
                repaint(bounds);
            },
            [this, serial](Animator::Generation) { finishGhost(serial); });
    }
}

void ApplicationDrawerGridAnimations::finishGhost(quint64 serial)
{
    const auto it = std::find_if(m_ghosts.begin(), m_ghosts.end(), [serial](const auto& g) { return g->serial == serial; });
    if (it == m_ghosts.end())
        return;
    const QRectF bounds = (*it)->from;
    retire(std::move((*it)->animator));
    m_ghosts.erase(it);
    repaint(bounds);
}

QList<ApplicationDrawerGridAnimations::Ghost> ApplicationDrawerGridAnimations::ghosts() const
{
    QList<Ghost> result;
    result.reserve(static_cast<qsizetype>(m_ghosts.size()));
    for (const auto& ghost : m_ghosts)
        result.append(Ghost{ghost->id, ghost->icon, gridAnimationLerp(ghost->from, ghost->to, ghost->progress),
                            1.0 - ghost->progress});
    return result;
}

void ApplicationDrawerGridAnimations::paintSnapshots(QPainter& painter) const
{
    for (auto it = m_moves.constBegin(); it != m_moves.constEnd(); ++it) {
        const QImage image = m_images.value(it.key());
        if (!image.isNull())
            painter.drawImage(presentationFrame(*it), image);
    }
}

void ApplicationDrawerGridAnimations::paintGhosts(QPainter& painter) const
{
    for (const Ghost& ghost : ghosts()) {
        if (ghost.icon.isNull() || ghost.frame.isEmpty())
            continue;
        QSizeF fitted = QSizeF(ghost.icon.size()).scaled(ghost.frame.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(ghost.frame.center());
        painter.save();
        painter.setOpacity(painter.opacity() * ghost.opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, ghost.icon);
        painter.restore();
    }
}

} // namespace quaymark
