#include "Services/Shortcuts/ShortcutReorderController.hpp"

#include "Models/Shortcuts/ShortcutDragPayload.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Shortcuts/ShortcutPlaceholders.hpp"
#include "Services/Shortcuts/ShortcutSectionRules.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"

#include <QMimeData>

namespace quaymark {

ShortcutReorderController::ShortcutReorderController(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (m_environment.dragSession) {
        m_hadLaunchpadPayload = m_environment.dragSession->launchpadAppPayload().has_value();
        m_payloadConnection = connect(m_environment.dragSession, &QuaymarkDragSession::launchpadAppPayloadChanged, this,
                                      &ShortcutReorderController::launchpadPayloadChanged);
    }
}

ShortcutReorderController::~ShortcutReorderController() = default;

void ShortcutReorderController::setDockRowMode(bool dockRowMode)
{
    if (m_dockRowMode == dockRowMode)
        return;
    finishShortcutDrag();
    m_dockRowMode = dockRowMode;
}

bool ShortcutReorderController::motionAllowed() const
{
    return m_environment.motionAllowed && m_environment.motionAllowed();
}

double ShortcutReorderController::halfIconSize() const
{
    const double stored = m_environment.state ? m_environment.state->settings().shortcutIconSize : 28;
    return ShortcutSectionRules::clampedIconSize(stored) / 2;
}

ShortcutSectionLists ShortcutReorderController::savedShortcutSections() const
{
    if (!m_environment.state)
        return {{ShortcutSection::common, {}}, {ShortcutSection::uncommon, {}}};
    return ShortcutSectionRules::saved(m_environment.state->settings(), m_environment.state->uncommonShortcutIDs());
}

QList<ShortcutItem> ShortcutReorderController::orderedShortcuts(ShortcutSection section) const
{
    if (!m_environment.state)
        return {};
    QList<QUuid> ids;
    if (m_reorder && m_reorder->draft().contains(section))
        ids = m_reorder->draft().value(section);
    else
        ids = savedShortcutSections().value(section);
    return ShortcutSectionRules::ordered(m_environment.state->settings().shortcuts, ids);
}

QList<ShortcutItem> ShortcutReorderController::displayedShortcuts(ShortcutSection section,
                                                                  const QList<ShortcutItem>& base) const
{
    return ShortcutSectionRules::displayed(section, base, m_shadow);
}

// ---- Shortcut drag ---------------------------------------------------------------------------------

void ShortcutReorderController::beginPanelItemDrag(const QUuid& id)
{
    if (m_environment.dragWillBegin)
        m_environment.dragWillBegin();
    finishLaunchpadAppDrag();
    m_shadow.reset();
    m_draggedShortcutID = id;
    if (m_dockRowMode && m_environment.beginDockOrderDrag)
        m_environment.beginDockOrderDrag(UnifiedDockOrder::shortcutKey(id));
    m_reorder.reset();
    if (m_environment.state) {
        const ShortcutSection section = shortcutSection(id, m_environment.state->uncommonShortcutIDs());
        m_reorder = ShortcutReorderSession::start(id, section, savedShortcutSections());
    }
    Q_EMIT changed(false);
}

void ShortcutReorderController::finishShortcutDrag()
{
    if (m_draggedShortcutID && m_environment.finishDockOrderDrag)
        m_environment.finishDockOrderDrag(UnifiedDockOrder::shortcutKey(*m_draggedShortcutID));
    const bool hadState = m_draggedShortcutID || m_reorder || m_shadow;
    m_draggedShortcutID.reset();
    m_shadow.reset();
    m_reorder.reset();
    if (hadState)
        Q_EMIT changed(motionAllowed());
}

ShortcutReorderController::Carried ShortcutReorderController::Carried::from(const QMimeData& data)
{
    Carried carried;
    if (data.hasFormat(QuaymarkPasteboardTypes::shortcut))
        carried.shortcutID = ShortcutDragPayload::idFromEntry(data.data(QuaymarkPasteboardTypes::shortcut));
    if (data.hasFormat(QuaymarkPasteboardTypes::launchpadApp))
        carried.app = LaunchpadAppDragPayload::fromDragTextBytes(data.data(QuaymarkPasteboardTypes::launchpadApp));
    return carried;
}

std::optional<LaunchpadAppDragPayload> ShortcutReorderController::acceptedApp(const Carried& carried) const
{
    if (!carried.app || !m_environment.dragSession)
        return std::nullopt;
    const std::optional<LaunchpadAppDragPayload>& published = m_environment.dragSession->launchpadAppPayload();
    if (!published || *published != *carried.app)
        return std::nullopt;
    return published;
}

ShortcutReorderController::DropOperation ShortcutReorderController::updateShortcutDrop(
    const Carried& carried, QPointF point, ShortcutSection section, const std::optional<QUuid>& targetID, bool atEnd)
{
    // The shortcut's own drag: two UUIDs compared before anything else.
    if (m_draggedShortcutID && m_reorder && carried.shortcutID && *carried.shortcutID == *m_draggedShortcutID) {
        if (targetID)
            moveDraggedShortcut(*targetID, section);
        else if (atEnd || orderedShortcuts(section).isEmpty())
            moveDraggedShortcutToSectionEnd(section);
        return DropOperation::move;
    }
    // An application only when it is exactly the one this program's drawer is dragging.
    const std::optional<LaunchpadAppDragPayload> payload = acceptedApp(carried);
    if (!payload)
        return DropOperation::none;
    prepareLaunchpadShortcutShadow(*payload, section);
    if (targetID && (!m_shadow || m_shadow->id() != *targetID)) {
        moveLaunchpadShortcutShadow(*targetID, section, point.x() > halfIconSize());
    } else if (atEnd || (!targetID && orderedShortcuts(section).isEmpty())) {
        // Over the grid of a non-empty section, or over the gap itself, the gap stays.
        moveLaunchpadShortcutShadowToEnd(section);
    }
    return DropOperation::generic;
}

bool ShortcutReorderController::performShortcutDrop(const Carried& carried, QPointF point, ShortcutSection section,
                                                    const std::optional<QUuid>& targetID, bool atEnd)
{
    switch (updateShortcutDrop(carried, point, section, targetID, atEnd)) {
    case DropOperation::generic: {
        const std::optional<LaunchpadAppDragPayload> payload = acceptedApp(carried);
        if (!payload)
            return false;
        addLaunchpadShortcutAtShadow(*payload);
        return true;
    }
    case DropOperation::move: return commitShortcutMove();
    case DropOperation::none: return false;
    }
    return false;
}

void ShortcutReorderController::moveDraggedShortcut(const QUuid& targetID, ShortcutSection section)
{
    const QPointF pointer = m_environment.pointer ? m_environment.pointer() : QPointF();
    if (m_environment.pointer && !ReorderSwapGate::allows(pointer))
        return;
    if (!m_reorder)
        return;
    ShortcutReorderSession copy = *m_reorder;
    const Duration now = m_environment.clock ? m_environment.clock->monotonic() : Duration{0};
    if (!copy.previewOccupying(section, targetID, now))
        return;
    if (m_environment.pointer)
        ReorderSwapGate::recordSwap(pointer);
    m_reorder = std::move(copy);
    Q_EMIT changed(motionAllowed());
}

void ShortcutReorderController::moveDraggedShortcutToSectionEnd(ShortcutSection section)
{
    if (!m_reorder)
        return;
    ShortcutReorderSession copy = *m_reorder;
    if (!copy.preview(section, std::nullopt))
        return;
    m_reorder = std::move(copy);
    Q_EMIT changed(motionAllowed());
}

bool ShortcutReorderController::commitShortcutMove()
{
    if (!m_draggedShortcutID || !m_reorder || !m_environment.state)
        return false;
    const QUuid id = *m_draggedShortcutID;
    const ShortcutReorderSession::Target target = m_reorder->target();
    if (!m_reorder->commit(savedShortcutSections()))
        return false;

    ShortcutReorderState& state = *m_environment.state;
    AppSettings settings = state.settings();
    const QSet<QUuid>& uncommon = state.uncommonShortcutIDs();
    qsizetype from = -1;
    for (qsizetype i = 0; i < settings.shortcuts.size() && from < 0; ++i)
        if (settings.shortcuts[i].id == id)
            from = i;
    if (from < 0)
        return false;
    const ShortcutItem moved = settings.shortcuts.takeAt(from);
    qsizetype index = -1;
    if (target.before)
        for (qsizetype i = 0; i < settings.shortcuts.size() && index < 0; ++i)
            if (settings.shortcuts[i].id == *target.before)
                index = i;
    if (index < 0)
        index = ShortcutSectionRules::sectionEndInsertIndex(target.section, settings.shortcuts, uncommon);
    settings.shortcuts.insert(std::min(index, settings.shortcuts.size()), moved);

    const bool toUncommon = target.section == ShortcutSection::uncommon;
    const bool changesSection = uncommon.contains(id) != toUncommon;
    if (settings.shortcuts != state.settings().shortcuts)
        state.setSettings(std::move(settings));
    if (changesSection)
        state.setShortcutUncommon(toUncommon, id);
    return true;
}

void ShortcutReorderController::refuseTrashDrag()
{
    m_trashShakeCount += 1;
    Q_EMIT trashShakeRequested();
}

// ---- Applications from the drawer -------------------------------------------------------------------

std::optional<ShortcutItem> ShortcutReorderController::shortcutFrom(const LaunchpadAppDragPayload& payload) const
{
    if (!m_environment.state)
        return std::nullopt;
    return ShortcutAppInsertion::shortcut(payload, m_environment.state->settings(), m_environment.home);
}

void ShortcutReorderController::setShadow(std::optional<LaunchpadShortcutShadow> shadow, bool animated)
{
    if (shadow == m_shadow)
        return;
    m_shadow = std::move(shadow);
    Q_EMIT changed(animated);
}

void ShortcutReorderController::finishLaunchpadAppDrag()
{
    if (m_environment.dragSession)
        m_environment.dragSession->finishLaunchpadAppDrag();
}

void ShortcutReorderController::prepareLaunchpadShortcutShadow(const LaunchpadAppDragPayload& payload, ShortcutSection section)
{
    const std::optional<ShortcutItem> made = shortcutFrom(payload);
    if (!made) {
        setShadow(std::nullopt, false);
        return;
    }
    const int end = int(orderedShortcuts(section).size());
    if (m_shadow && m_shadow->shortcut.value == made->value) {
        if (m_shadow->section != section)
            setShadow(LaunchpadShortcutShadow{section, m_shadow->shortcut, end}, false);
        return;
    }
    setShadow(LaunchpadShortcutShadow{section, *made, end}, false);
}

void ShortcutReorderController::moveLaunchpadShortcutShadow(const QUuid& targetID, ShortcutSection section,
                                                            bool insertAfterTarget)
{
    if (!m_environment.dragSession || !m_environment.dragSession->launchpadAppPayload())
        return;
    prepareLaunchpadShortcutShadow(*m_environment.dragSession->launchpadAppPayload(), section);
    if (!m_shadow)
        return;
    const QList<ShortcutItem> list = orderedShortcuts(section);
    qsizetype position = list.size();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == targetID) {
            position = i;
            break;
        }
    const int index = int(std::min<qsizetype>(list.size(), insertAfterTarget ? position + 1 : position));
    setShadow(LaunchpadShortcutShadow{section, m_shadow->shortcut, index}, motionAllowed());
}

void ShortcutReorderController::moveLaunchpadShortcutShadowToEnd(ShortcutSection section)
{
    if (!m_environment.dragSession || !m_environment.dragSession->launchpadAppPayload())
        return;
    prepareLaunchpadShortcutShadow(*m_environment.dragSession->launchpadAppPayload(), section);
    if (!m_shadow)
        return;
    setShadow(LaunchpadShortcutShadow{section, m_shadow->shortcut, int(orderedShortcuts(section).size())}, motionAllowed());
}

void ShortcutReorderController::addLaunchpadShortcutAtShadow(const LaunchpadAppDragPayload& payload)
{
    if (!shortcutFrom(payload)) {
        setShadow(std::nullopt, false);
        finishLaunchpadAppDrag();
        return;
    }
    if (!m_shadow) {
        addShortcutFromLaunchpadApp(payload, ShortcutSection::common, std::nullopt, false);
        return;
    }
    const ShortcutSection section = m_shadow->section;
    const QList<ShortcutItem> shown = displayedShortcuts(section, orderedShortcuts(section));
    std::optional<QUuid> following;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i].id == m_shadow->id()) {
            if (i + 1 < shown.size())
                following = shown[i + 1].id;
            break;
        }
    addShortcutFromLaunchpadApp(payload, section, following, false);
}

void ShortcutReorderController::addShortcutFromLaunchpadApp(const LaunchpadAppDragPayload& payload, ShortcutSection section,
                                                            const std::optional<QUuid>& targetID, bool insertAfterTarget)
{
    const std::optional<ShortcutItem> made = shortcutFrom(payload);
    if (!made || !m_environment.state) {
        setShadow(std::nullopt, false);
        finishLaunchpadAppDrag();
        return;
    }
    ShortcutAppInsertion::insert(*m_environment.state, *made, {section, targetID, insertAfterTarget},
                                 [this, section](const QList<ShortcutItem>& cleaned) {
                                     return shortcutInsertIndexForPanelShadow(section, cleaned);
                                 });
    m_shadow.reset();
    finishLaunchpadAppDrag();
    Q_EMIT changed(false);
}

qsizetype ShortcutReorderController::shortcutInsertIndexForPanelShadow(ShortcutSection section,
                                                                       const QList<ShortcutItem>& shortcuts) const
{
    QSet<QUuid> uncommon = m_environment.state ? m_environment.state->uncommonShortcutIDs() : QSet<QUuid>{};
    if (m_shadow)
        uncommon.remove(m_shadow->id());
    const qsizetype end = ShortcutSectionRules::sectionEndInsertIndex(section, shortcuts, uncommon);
    if (!m_shadow || m_shadow->section != section)
        return end;
    const QList<ShortcutItem> shown = displayedShortcuts(section, orderedShortcuts(section));
    qsizetype at = -1;
    for (qsizetype i = 0; i < shown.size() && at < 0; ++i)
        if (shown[i].id == m_shadow->id())
            at = i;
    auto flatIndex = [&](const QUuid& id) -> qsizetype {
        for (qsizetype i = 0; i < shortcuts.size(); ++i)
            if (shortcuts[i].id == id)
                return i;
        return -1;
    };
    if (at >= 0 && at + 1 < shown.size())
        if (const qsizetype next = flatIndex(shown[at + 1].id); next >= 0)
            return next;
    if (at > 0)
        if (const qsizetype previous = flatIndex(shown[at - 1].id); previous >= 0)
            return previous + 1;
    return end;
}

void ShortcutReorderController::removeUnusedEmptyPlaceholdersFromSettings()
{
    if (!m_environment.state)
        return;
    AppSettings settings = m_environment.state->settings();
    if (ShortcutPlaceholders::removeUnusedShortcuts(settings))
        m_environment.state->setSettings(std::move(settings));
}

void ShortcutReorderController::launchpadPayloadChanged()
{
    const bool has = m_environment.dragSession && m_environment.dragSession->launchpadAppPayload().has_value();
    const bool ended = m_hadLaunchpadPayload && !has;
    m_hadLaunchpadPayload = has;
    // The drawer's drag ended elsewhere: its gap goes.
    if (ended && !isDraggingShortcut())
        setShadow(std::nullopt, false);
}

} // namespace quaymark
