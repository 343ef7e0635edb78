#include "Views/Shortcuts/ShortcutsWidgetModel.hpp"

#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <algorithm>

namespace quaymark {

ShortcutsWidgetModel::ShortcutsWidgetModel(QObject* parent)
    : QObject(parent)
{
}

void ShortcutsWidgetModel::setInputs(ShortcutsWidgetInputs inputs)
{
    if (inputs == m_inputs)
        return;
    // A changed title or icon redraws the buttons too, so any change is told.
    m_inputs = std::move(inputs);
    Q_EMIT displayedChanged();
}

ShortcutsWidgetModel::Sections ShortcutsWidgetModel::savedShortcutSections() const
{
    Sections sections;
    QList<QUuid>& common = sections[ShortcutSection::common];
    QList<QUuid>& uncommon = sections[ShortcutSection::uncommon];
    for (const ShortcutItem& shortcut : m_inputs.shortcuts) {
        if (shortcut.value.isEmpty())
            continue;
        if (!m_inputs.showTrash && TrashShortcut::isTrashShortcut(shortcut))
            continue;
        (m_inputs.uncommonShortcutIDs.contains(shortcut.id) ? uncommon : common).append(shortcut.id);
    }
    return sections;
}

QList<ShortcutItem> ShortcutsWidgetModel::orderedShortcuts(ShortcutSection section) const
{
    // The first item of an id wins should the list ever hold duplicates.
    QHash<QUuid, qsizetype> byID;
    byID.reserve(m_inputs.shortcuts.size());
    for (qsizetype i = 0; i < m_inputs.shortcuts.size(); ++i)
        if (!byID.contains(m_inputs.shortcuts[i].id))
            byID.insert(m_inputs.shortcuts[i].id, i);
    QList<QUuid> ids;
    if (m_reorder && m_reorder->draft().contains(section))
        ids = m_reorder->draft().value(section);
    else
        ids = savedShortcutSections().value(section);
    QList<ShortcutItem> items;
    items.reserve(ids.size());
    for (const QUuid& id : std::as_const(ids)) {
        const auto found = byID.constFind(id);
        if (found != byID.cend())
            items.append(m_inputs.shortcuts[*found]);
    }
    return items;
}

QList<ShortcutItem> ShortcutsWidgetModel::displayedShortcuts(ShortcutSection section, const QList<ShortcutItem>& base) const
{
    if (!m_shadow || m_shadow->section != section)
        return base;
    QList<ShortcutItem> items = base;
    items.removeIf([&](const ShortcutItem& item) { return item.id == m_shadow->shortcut.id; });
    const qsizetype index = std::clamp<qsizetype>(m_shadow->index, 0, items.size());
    items.insert(index, m_shadow->shortcut);
    return items;
}

QList<ShortcutItem> ShortcutsWidgetModel::displayedCommonShortcuts() const
{
    QList<ShortcutItem> items = orderedShortcuts(ShortcutSection::common);
    if (m_inputs.dockRowMode) {
        DockOrderInputs dock;
        dock.settings.shortcuts = m_inputs.shortcuts;
        dock.settings.showTrash = m_inputs.showTrash;
        dock.uncommonShortcutIDs = m_inputs.uncommonShortcutIDs;
        const QHash<QString, QUuid> tiles = UnifiedDockOrder::appShortcutIDsByPath(dock);
        QSet<QUuid> shownAsTiles;
        for (const QUuid& id : tiles)
            shownAsTiles.insert(id);
        items.removeIf([&](const ShortcutItem& item) { return shownAsTiles.contains(item.id); });
    }
    return displayedShortcuts(ShortcutSection::common, items);
}

QList<QUuid> ShortcutsWidgetModel::displayedCommonIDs() const
{
    QList<QUuid> ids;
    for (const ShortcutItem& item : displayedCommonShortcuts())
        ids.append(item.id);
    return ids;
}

void ShortcutsWidgetModel::setDraggedShortcutID(std::optional<QUuid> id)
{
    if (id == m_draggedShortcutID)
        return;
    m_draggedShortcutID = id;
    Q_EMIT stateChanged();
}

void ShortcutsWidgetModel::setPressedShortcutID(std::optional<QUuid> id)
{
    if (id == m_pressedShortcutID)
        return;
    m_pressedShortcutID = id;
    Q_EMIT stateChanged();
}

void ShortcutsWidgetModel::setLaunchpadShortcutShadow(std::optional<LaunchpadShortcutShadow> shadow)
{
    if (shadow == m_shadow)
        return;
    m_shadow = std::move(shadow);
    Q_EMIT displayedChanged();
}

void ShortcutsWidgetModel::setReorder(std::optional<Reorder> reorder)
{
    if (!reorder && !m_reorder)
        return;
    m_reorder = std::move(reorder);
    Q_EMIT displayedChanged();
}

void ShortcutsWidgetModel::setTrashShakeCount(double count)
{
    if (count == m_trashShakeCount)
        return;
    m_trashShakeCount = count;
    Q_EMIT stateChanged();
}

void ShortcutsWidgetModel::toolDrawerEvent(const QUuid& id, bool opened)
{
    std::optional<QUuid> next = m_openToolID;
    if (opened)
        next = id;
    else if (m_openToolID == id)
        next.reset();
    if (next == m_openToolID)
        return;
    m_openToolID = next;
    Q_EMIT stateChanged();
}

void ShortcutsWidgetModel::finishShortcutDrag()
{
    const bool changed = m_draggedShortcutID || m_shadow || m_reorder;
    m_draggedShortcutID.reset();
    m_shadow.reset();
    m_reorder.reset();
    if (changed) {
        Q_EMIT stateChanged();
        Q_EMIT displayedChanged();
    }
}

} // namespace quaymark
