#include "Services/DockTiles/DockOrderDragSession.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"

#include <algorithm>

namespace quaymark {

DockOrderDragSession::DockOrderDragSession(UnifiedDockOrder& order)
    : m_order(order)
{
}

QSet<QString> DockOrderDragSession::temporaryKeysOf(const DockOrderInputs& inputs) const
{
    QSet<QString> keys;
    for (const RunningAppInfo& app : UnifiedDockOrder::temporaryApps(inputs, UnifiedDockOrder::appShortcutIDsByPath(inputs)))
        keys.insert(UnifiedDockOrder::appKey(app.id));
    return keys;
}

void DockOrderDragSession::begin(const QString& key, DockOrderState* state)
{
    const bool wasDragging = isDragging();
    m_draggedKey = key;
    m_dragState = state;
    const DockOrderInputs inputs = state ? state->dockOrderInputs() : DockOrderInputs{};
    m_temporaryKeys = temporaryKeysOf(inputs);
    m_draft = m_order.currentKeys(inputs);
    Q_EMIT draftChanged(false);
    if (!wasDragging)
        Q_EMIT draggingChanged(true);
}

void DockOrderDragSession::moveDragged(int slot)
{
    if (!m_draggedKey || !m_draft)
        return;
    if (m_isDraggedOutside) {
        m_isDraggedOutside = false;
        Q_EMIT draggedOutsideChanged(m_order.motionAllowed());
    }
    const int limit = m_order.fixedCount(*m_draft, m_draggedKey);
    const int target = std::clamp(slot, 0, limit);
    if (target < m_draft->size() && m_draft->at(target) == *m_draggedKey)
        return;
    QStringList next = *m_draft;
    next.removeAll(*m_draggedKey);
    next.insert(std::min<qsizetype>(target, next.size()), *m_draggedKey);
    m_draft = std::move(next);
    Q_EMIT draftChanged(m_order.motionAllowed());
}

std::optional<int> DockOrderDragSession::draggedSlot() const
{
    if (!m_draggedKey || !m_draft)
        return std::nullopt;
    const qsizetype index = m_draft->indexOf(*m_draggedKey);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

void DockOrderDragSession::dragLeftGrid()
{
    if (!m_draggedKey || m_isDraggedOutside)
        return;
    m_isDraggedOutside = true;
    Q_EMIT draggedOutsideChanged(m_order.motionAllowed());
}

void DockOrderDragSession::restoreOrigin()
{
    if (!m_draggedKey)
        return;
    const bool animated = m_order.motionAllowed();
    const bool wasOutside = std::exchange(m_isDraggedOutside, false);
    const bool hadDraft = m_draft.has_value();
    m_draft.reset();
    if (hadDraft)
        Q_EMIT draftChanged(animated);
    if (wasOutside)
        Q_EMIT draggedOutsideChanged(animated);
}

void DockOrderDragSession::commit()
{
    if (m_draft) {
        QStringList order = *m_draft;
        std::optional<RunningAppInfo> pinned;
        if (DockOrderState* state = m_dragState.data()) {
            const DockOrderInputs inputs = state->dockOrderInputs();
            const QList<RunningAppInfo> temporary
                = UnifiedDockOrder::temporaryApps(inputs, UnifiedDockOrder::appShortcutIDsByPath(inputs));
            QSet<QString> otherTemporary;
            for (const RunningAppInfo& app : temporary) {
                const QString key = UnifiedDockOrder::appKey(app.id);
                if (m_draggedKey && key == *m_draggedKey) {
                    if (!pinned && app.bundleURL)
                        pinned = app;
                } else {
                    otherTemporary.insert(key);
                }
            }
            order.removeIf([&](const QString& key) { return otherTemporary.contains(key); });
        }
        m_order.setSaved(order);
        DockOrderState* state = m_dragState.data();
        if (pinned && state) {
            state->setKeptInDock(true, *pinned);
            const QString path = standardizedPath(*pinned->bundleURL);
            if (state->shortcutSelection(path))
                state->toggleShortcut(pinned->name, path, true);
        }
    }
    finish();
}

void DockOrderDragSession::finish(const std::optional<QString>& key)
{
    if (key && (!m_draggedKey || *m_draggedKey != *key))
        return;
    const bool wasDragging = isDragging();
    const bool hadDraft = m_draft.has_value();
    const bool wasOutside = std::exchange(m_isDraggedOutside, false);
    m_draft.reset();
    m_draggedKey.reset();
    m_temporaryKeys.clear();
    if (hadDraft)
        Q_EMIT draftChanged(false);
    if (wasOutside)
        Q_EMIT draggedOutsideChanged(false);
    if (wasDragging)
        Q_EMIT draggingChanged(false);
}

int DockOrderDragSession::showIncoming(int slot, DockOrderState* state, const std::optional<QStringList>& shown)
{
    const DockOrderInputs inputs = state ? state->dockOrderInputs() : DockOrderInputs{};
    const QStringList keys = m_order.currentKeys(inputs);
    m_temporaryKeys = temporaryKeysOf(inputs);
    m_incomingShown = shown;
    const int used = std::clamp(slot, 0, m_order.fixedCount(shown ? *shown : keys, std::nullopt));
    if (m_incomingIndex != used) {
        m_incomingIndex = used;
        Q_EMIT incomingIndexChanged(m_order.motionAllowed());
    }
    return used;
}

void DockOrderDragSession::hideIncoming()
{
    m_incomingShown.reset();
    if (!m_incomingIndex)
        return;
    m_incomingIndex.reset();
    Q_EMIT incomingIndexChanged(m_order.motionAllowed());
}

void DockOrderDragSession::placeIncoming(const QString& key, DockOrderState* state)
{
    const std::optional<QStringList> shown = std::exchange(m_incomingShown, std::nullopt);
    if (!m_incomingIndex)
        return;
    const DockOrderInputs inputs = state ? state->dockOrderInputs() : DockOrderInputs{};
    QStringList fixed;
    for (const QString& current : m_order.currentKeys(inputs))
        if (current != key && !m_temporaryKeys.contains(current) && current != UnifiedDockOrder::trashKey())
            fixed.append(current);
    qsizetype at = std::min<qsizetype>(*m_incomingIndex, fixed.size());
    if (shown) {
        // The slot counts the row's tiles: the key goes in front of the tile shown there, or
        // after the last movable tile shown when the slot is past them.
        QStringList shownFixed;
        for (const QString& current : *shown)
            if (current != key && fixed.contains(current))
                shownFixed.append(current);
        if (*m_incomingIndex < shownFixed.size())
            at = fixed.indexOf(shownFixed.at(*m_incomingIndex));
        else if (!shownFixed.isEmpty())
            at = fixed.indexOf(shownFixed.last()) + 1;
    }
    fixed.insert(at, key);
    m_order.setSaved(fixed);
    m_incomingIndex.reset();
    Q_EMIT incomingIndexChanged(false);
}

void DockOrderDragSession::holdGap(const QString& key, DockOrderState* state, Duration duration)
{
    const DockOrderInputs inputs = state ? state->dockOrderInputs() : DockOrderInputs{};
    const qsizetype index = m_order.currentKeys(inputs).indexOf(key);
    if (index < 0)
        return;
    m_vanishingIndex = int(index);
    Q_EMIT vanishingIndexChanged(false);
    Scheduler* scheduler = m_order.scheduler();
    if (!scheduler)
        return;
    QPointer<DockOrderDragSession> self(this);
    const int held = int(index);
    scheduler->after(duration, this, [self, held] {
        if (!self || self->m_vanishingIndex != held)
            return;
        self->m_vanishingIndex.reset();
        Q_EMIT self->vanishingIndexChanged(self->m_order.motionAllowed());
    });
}

QStringList DockOrderDragSession::shownKeys(const DockOrderInputs& inputs) const
{
    if (!m_draft)
        return m_order.currentKeys(inputs);
    QStringList keys = *m_draft;
    if (m_isDraggedOutside && m_draggedKey)
        keys.removeAll(*m_draggedKey);
    return keys;
}

} // namespace quaymark
