#include "Services/SettingsDrawer/SettingsDrawerReorder.hpp"

#include "Ordering/ReorderSwapGate.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

namespace quaymark {

namespace {

using Lists = SettingsDrawerReorder::Session::Lists;

QString categoriesSection()
{
    return QString::fromLatin1(SettingsDrawerOrdering::kCategoriesSection);
}

Lists itemLists(const SettingsDrawerReorder::Layout& layout)
{
    const QMap<QString, QStringList> sections = SettingsDrawerOrdering::savedItemSections(layout.saved, layout.available);
    Lists lists;
    for (auto it = sections.begin(); it != sections.end(); ++it)
        lists.insert(it.key(), it.value());
    return lists;
}

Lists categoryLists(const SettingsDrawerReorder::Layout& layout)
{
    return {{categoriesSection(), SettingsDrawerOrdering::savedCategoryIDs(layout.saved, layout.available)}};
}

bool isAutomatic(const QString& groupID)
{
    return groupID == QLatin1String(SettingsDrawerReorder::automaticGroupID);
}

bool isOffered(const QString& itemID, const QList<SettingsDrawerItem>& available)
{
    return std::any_of(available.begin(), available.end(), [&](const SettingsDrawerItem& item) { return item.id == itemID; });
}

} // namespace

bool SettingsDrawerReorder::beginItemDrag(const QString& itemID, const QString& groupID, const Layout& layout)
{
    m_draggedItemID = itemID;
    m_itemReorder = isAutomatic(groupID) ? std::nullopt : Session::start(itemID, groupID, itemLists(layout));
    return m_itemReorder.has_value();
}

bool SettingsDrawerReorder::moveDraggedItem(const std::optional<SettingsReorderTarget>& target, QPointF pointer,
                                            std::chrono::milliseconds now)
{
    m_heldSwapUntil.reset();
    if (!target || !m_itemReorder)
        return false;
    const QString& section = target->groupID;
    if (isAutomatic(section) || !m_itemReorder->draft().contains(section))
        return false;
    if (target->kind == SettingsReorderTarget::Kind::item) {
        if (target->itemID == m_itemReorder->itemID() || !ReorderSwapGate::allows(pointer))
            return false;
        m_heldSwapUntil = m_itemReorder->swapGuardHoldsUntil(now);
        if (m_heldSwapUntil)
            return false;
        const auto before = m_itemReorder->target();
        const bool changed = m_itemReorder->previewOccupying(section, target->itemID, now);
        if (!(m_itemReorder->target() == before))
            ReorderSwapGate::recordSwap(pointer);
        return changed;
    }
    if (m_itemReorder->target().section == section)
        return false;
    return m_itemReorder->preview(section, std::nullopt);
}

bool SettingsDrawerReorder::restoreItemDrag(const Layout& layout)
{
    if (!m_itemReorder)
        return false;
    std::optional<Session> restarted = Session::start(m_itemReorder->itemID(), m_itemReorder->sourceSection(), itemLists(layout));
    const bool changed = !restarted || restarted->draft() != m_itemReorder->draft();
    m_itemReorder = std::move(restarted);
    m_heldSwapUntil.reset();
    return changed;
}

std::optional<SettingsDrawerSavedLayout> SettingsDrawerReorder::commitItemDrag(const Layout& layout)
{
    const Lists latest = itemLists(layout);
    if (!m_itemReorder || !isOffered(m_itemReorder->itemID(), layout.available))
        return std::nullopt;
    const std::optional<Lists> result = m_itemReorder->commit(latest);
    if (!result || *result == latest)
        return std::nullopt;

    const QString& itemID = m_itemReorder->itemID();
    const QString source = m_itemReorder->sourceSection();
    const QString destination = m_itemReorder->target().section;
    SettingsDrawerSavedLayout saved = layout.saved;
    QStringList sections{source};
    if (destination != source)
        sections.append(destination);
    for (const QString& section : sections) {
        const auto list = result->constFind(section);
        if (list == result->constEnd()) {
            saved.itemOrderByCategory.remove(section);
            continue;
        }
        // Tiles not offered at this launch keep their saved place, hidden ones the place shown before.
        QStringList previous = layout.saved.itemOrderByCategory.value(section);
        if (!layout.hidden.isEmpty())
            previous = SettingsDrawerOrdering::keepingHiddenIDs(
                previous, SettingsDrawerOrdering::savedItemSections(layout.saved, layout.available + layout.hidden).value(section), {});
        saved.itemOrderByCategory.insert(section, SettingsDrawerOrdering::keepingHiddenIDs(previous, *list, latest.value(section)));
    }
    if (SettingsDrawerCategoryCatalog::defaultCategoryID(itemID) == destination)
        saved.itemCategoryOverrides.remove(itemID);
    else
        saved.itemCategoryOverrides.insert(itemID, destination);
    if (saved == layout.saved)
        return std::nullopt;
    return saved;
}

void SettingsDrawerReorder::finishItemDrag()
{
    m_itemReorder.reset();
    m_draggedItemID.reset();
    m_heldSwapUntil.reset();
    m_isRefusingAutomaticGroupDrag = false;
}

bool SettingsDrawerReorder::beginCategoryDrag(const QString& categoryID, const Layout& layout)
{
    m_draggedCategoryID = categoryID;
    m_dropTargetCategoryID.reset();
    m_categoryReorder = isAutomatic(categoryID) ? std::nullopt
                                                : Session::start(categoryID, categoriesSection(), categoryLists(layout));
    return m_categoryReorder.has_value();
}

bool SettingsDrawerReorder::moveDraggedCategory(const std::optional<SettingsReorderTarget>& target)
{
    if (!target || !m_draggedCategoryID || !m_categoryReorder)
        return false;
    const QString& over = target->groupID;
    if (isAutomatic(over) || over == *m_draggedCategoryID || over == m_dropTargetCategoryID)
        return false;
    const QStringList draft = m_categoryReorder->draft().value(categoriesSection());
    const qsizetype dragged = std::max<qsizetype>(draft.indexOf(*m_draggedCategoryID), 0);
    const qsizetype hovered = std::max<qsizetype>(draft.indexOf(over), 0);
    const bool changed = m_categoryReorder->previewOver(categoriesSection(), over, dragged < hovered);
    m_dropTargetCategoryID = over;
    return changed;
}

bool SettingsDrawerReorder::restoreCategoryDrag(const Layout& layout)
{
    if (!m_draggedCategoryID)
        return false;
    const QStringList before = m_categoryReorder ? m_categoryReorder->draft().value(categoriesSection()) : QStringList();
    m_categoryReorder = Session::start(*m_draggedCategoryID, categoriesSection(), categoryLists(layout));
    m_dropTargetCategoryID.reset();
    return !m_categoryReorder || m_categoryReorder->draft().value(categoriesSection()) != before;
}

std::optional<SettingsDrawerSavedLayout> SettingsDrawerReorder::commitCategoryDrag(const Layout& layout)
{
    const Lists latest = categoryLists(layout);
    if (!m_categoryReorder)
        return std::nullopt;
    const std::optional<Lists> result = m_categoryReorder->commit(latest);
    if (!result)
        return std::nullopt;
    const auto list = result->constFind(categoriesSection());
    const QStringList shown = latest.value(categoriesSection());
    if (list == result->constEnd() || *list == shown)
        return std::nullopt;
    SettingsDrawerSavedLayout saved = layout.saved;
    // Categories without tiles now keep their place for when tiles return.
    QStringList previous = layout.saved.categoryOrder;
    if (!layout.hidden.isEmpty())
        previous = SettingsDrawerOrdering::keepingHiddenIDs(
            previous, SettingsDrawerOrdering::savedCategoryIDs(layout.saved, layout.available + layout.hidden), {});
    saved.categoryOrder = SettingsDrawerOrdering::keepingHiddenIDs(previous, *list, shown);
    if (saved == layout.saved)
        return std::nullopt;
    return saved;
}

void SettingsDrawerReorder::finishCategoryDrag()
{
    m_categoryReorder.reset();
    m_draggedCategoryID.reset();
    m_dropTargetCategoryID.reset();
    m_isRefusingAutomaticGroupDrag = false;
}

bool SettingsDrawerReorder::refuseAutomaticGroupDrag(const QString& id)
{
    if (m_isRefusingAutomaticGroupDrag)
        return false;
    m_isRefusingAutomaticGroupDrag = true;
    m_refusedDragID = id;
    ++m_automaticGroupShake;
    return true;
}

void SettingsDrawerReorder::finishAll()
{
    finishItemDrag();
    finishCategoryDrag();
}

QStringList SettingsDrawerReorder::categoryOrder(const SettingsDrawerSavedLayout& saved) const
{
    if (m_categoryReorder) {
        const auto list = m_categoryReorder->draft().constFind(categoriesSection());
        if (list != m_categoryReorder->draft().constEnd())
            return *list;
    }
    return saved.categoryOrder;
}

std::optional<QStringList> SettingsDrawerReorder::draftItemIDs(const QString& groupID) const
{
    if (!m_itemReorder)
        return std::nullopt;
    const auto list = m_itemReorder->draft().constFind(groupID);
    if (list == m_itemReorder->draft().constEnd())
        return std::nullopt;
    return *list;
}

} // namespace quaymark
