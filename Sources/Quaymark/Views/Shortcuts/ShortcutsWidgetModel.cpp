#include "Views/Shortcuts/ShortcutsWidgetModel.hpp"

#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Shortcuts/ShortcutSectionRules.hpp"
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
    AppSettings settings;
    settings.shortcuts = m_inputs.shortcuts;
    settings.showTrash = m_inputs.showTrash;
    return ShortcutSectionRules::saved(settings, m_inputs.uncommonShortcutIDs);
}

QList<ShortcutItem> ShortcutsWidgetModel::orderedShortcuts(ShortcutSection section) const
{
    const QList<QUuid> ids = m_reorder && m_reorder->draft().contains(section) ? m_reorder->draft().value(section)
                                                                                 : savedShortcutSections().value(section);
    return ShortcutSectionRules::ordered(m_inputs.shortcuts, ids);
}

QList<ShortcutItem> ShortcutsWidgetModel::displayedShortcuts(ShortcutSection section, const QList<ShortcutItem>& base) const
{
    return ShortcutSectionRules::displayed(section, base, m_shadow);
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
