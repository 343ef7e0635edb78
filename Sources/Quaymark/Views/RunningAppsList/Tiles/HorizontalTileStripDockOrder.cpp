// The tile strip over the dock row's one order: which tiles it shows for the order's keys, and
// how its reload follows the order, its drag session and the central state.

#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Trash/TrashIconProvider.hpp"
#include "Views/RunningAppsState.hpp"

#include <QVariantAnimation>

namespace quaymark {

namespace {

RunningAppInfo trashTile(bool full)
{
    RunningAppInfo tile;
    tile.id = UnifiedDockOrder::trashKey();
    tile.name = QuaymarkL10n::string(QStringLiteral("trash.shortcut.title"), QStringLiteral("Quick Trash"));
    tile.isRunning = false;
    tile.isKeptInDock = true;
    tile.icon = full ? TrashIconProvider::fullTrashIcon() : TrashIconProvider::emptyTrashIcon();
    return tile;
}

} // namespace

void HorizontalTileStrip::connectDockOrder()
{
    if (!m_state || !m_state->dockOrder() || !m_state->dockOrderState())
        return;
    m_dockOrder = m_state->dockOrder();
    m_dockState = m_state->dockOrderState();
    const auto reloadLater = [this] { reload(); };
    connect(m_dockOrder, &UnifiedDockOrder::savedChanged, this, reloadLater);
    DockOrderDragSession* session = &m_dockOrder->session();
    connect(session, &DockOrderDragSession::draftChanged, this, reloadLater);
    connect(session, &DockOrderDragSession::draggedOutsideChanged, this, reloadLater);
    connect(m_dockState, &DockOrderState::dockOrderInputsChanged, this, reloadLater);
    connect(session, &DockOrderDragSession::incomingIndexChanged, this, &HorizontalTileStrip::applyDockGap);
    connect(session, &DockOrderDragSession::vanishingIndexChanged, this, [this](bool animated) {
        noteVanishingGap();
        applyDockGap(animated);
    });
    // The Trash tile shows whether the Trash holds anything.
    connect(m_state, &RunningAppsState::trashInfoChanged, this, [this] {
        const bool full = m_state->trashItemCount() > 0;
        if (full != std::exchange(m_showsFullTrash, full))
            reload();
    });
}

QList<RunningAppInfo> HorizontalTileStrip::dockOrderApps(QStringList* keys) const
{
    const DockOrderInputs inputs = m_dockState->dockOrderInputs();
    const QHash<QString, QUuid> paths = UnifiedDockOrder::appShortcutIDsByPath(inputs);
    QHash<QString, RunningAppInfo> byKey; // the first application of a key wins
    const auto add = [&byKey](const QString& key, const RunningAppInfo& app) {
        if (!byKey.contains(key))
            byKey.insert(key, app);
    };
    for (const RunningAppInfo& app : inputs.runningApps)
        add(UnifiedDockOrder::tileKey(app, paths), app);
    for (const RunningAppInfo& tile : m_dockOrder->pinnedAppTiles(inputs))
        add(UnifiedDockOrder::tileKey(tile, paths), tile);
    add(UnifiedDockOrder::trashKey(), trashTile(m_state->trashItemCount() > 0));

    // Keys of other shortcut kinds (files, web addresses, schemes, drawers) have no tile of this
    // strip; those the foreign cells take get a placeholder that keeps their place.
    QList<RunningAppInfo> apps;
    QSet<QString> shownIDs;
    for (const QString& key : m_dockOrder->session().shownKeys(inputs)) {
        auto found = byKey.constFind(key);
        if (found == byKey.cend() && m_foreignCells.hasCell && m_foreignCells.hasCell(key)) {
            RunningAppInfo cell;
            cell.id = key;
            cell.isRunning = false;
            cell.isKeptInDock = true;
            found = byKey.insert(key, cell);
        }
        if (found == byKey.cend() || shownIDs.contains(found->id))
            continue;
        shownIDs.insert(found->id);
        apps.append(*found);
        if (keys)
            keys->append(key);
    }
    return apps;
}

void HorizontalTileStrip::noteVanishingGap()
{
    m_vanishingGap.reset();
    const std::optional<int> index = m_dockOrder ? m_dockOrder->session().vanishingIndex() : std::nullopt;
    if (!index || !m_dockState)
        return;
    // The hold names a slot of the order's keys; the strip holds the slot of that key's tile.
    const QStringList keys = m_dockOrder->currentKeys(m_dockState->dockOrderInputs());
    if (*index < 0 || *index >= keys.size())
        return;
    const qsizetype tile = m_tileKeys.indexOf(keys[*index]);
    if (tile >= 0)
        m_vanishingGap = VanishingGap{keys[*index], int(tile)};
}

std::optional<int> HorizontalTileStrip::dockGapIndex(const QStringList& tileKeys) const
{
    if (!followsDockOrder() || !m_dockOrder)
        return std::nullopt;
    const DockOrderDragSession& session = m_dockOrder->session();
    const int tiles = int(tileKeys.size());
    if (const std::optional<int> incoming = session.incomingIndex())
        return std::clamp(*incoming, 0, tiles);
    // While the removed tile still stands, it fills its own slot.
    if (m_vanishingGap && session.vanishingIndex() && !tileKeys.contains(m_vanishingGap->key))
        return std::clamp(m_vanishingGap->index, 0, tiles);
    return std::nullopt;
}

void HorizontalTileStrip::applyDockGap(bool animated)
{
    const std::optional<int> gap = dockGapIndex(m_tileKeys);
    if (gap == m_layout.gapIndex)
        return;
    QHash<QString, QPointF> origins; // where each tile is drawn now
    for (int i = 0; i < m_apps.size(); ++i)
        origins.insert(m_apps[i].id, drawnTileOrigin(i));
    const int cells = m_layout.cellCount();
    m_layout.gapIndex = gap;
    if (cells != m_layout.cellCount())
        updateGeometry();
    placeForeignCells();
    if (animated) {
        animateTilesFrom(std::move(origins));
    } else if (m_motion) {
        m_motion->stop();
        m_motionOrigins.clear();
    }
    update();
}

void HorizontalTileStrip::setForeignCells(ForeignCells cells)
{
    m_foreignCells = std::move(cells);
    reload();
}

bool HorizontalTileStrip::isForeignTile(int index) const
{
    return index >= 0 && index < m_apps.size() && m_foreignIDs.contains(m_apps[index].id);
}

void HorizontalTileStrip::placeForeignCells()
{
    m_foreignIDs.clear();
    if (!m_foreignCells.hasCell)
        return;
    QHash<QString, QRect> frames;
    for (int i = 0; i < m_apps.size() && i < m_tileKeys.size(); ++i) {
        if (m_apps[i].id != m_tileKeys[i] || !m_foreignCells.hasCell(m_tileKeys[i]))
            continue;
        m_foreignIDs.insert(m_apps[i].id);
        frames.insert(m_tileKeys[i], tileFrame(i));
    }
    if (m_foreignCells.place)
        m_foreignCells.place(frames);
}

std::optional<QString> HorizontalTileStrip::tileKeyOf(const QString& appID) const
{
    for (qsizetype i = 0; i < m_apps.size() && i < m_tileKeys.size(); ++i)
        if (m_apps[i].id == appID)
            return m_tileKeys[i];
    return std::nullopt;
}

int HorizontalTileStrip::dockSlot(int insertionIndex) const
{
    // The order holds keys this strip shows no tile for (web shortcuts): the slot is the draft's
    // place of the tile the dragged one goes in front of, the dragged key left out.
    const std::optional<QStringList>& draft = m_dockOrder->session().draft();
    if (!m_draggedKey || !draft)
        return insertionIndex;
    const qsizetype dragged = m_tileKeys.indexOf(*m_draggedKey);
    const int index = (dragged >= 0 && insertionIndex > dragged) ? insertionIndex - 1 : insertionIndex;
    QStringList shown = m_tileKeys;
    shown.removeAll(*m_draggedKey);
    QStringList others = *draft;
    others.removeAll(*m_draggedKey);
    if (index < 0)
        return 0;
    if (index >= shown.size())
        return int(others.size());
    const qsizetype slot = others.indexOf(shown[index]);
    return slot < 0 ? int(others.size()) : int(slot);
}

} // namespace quaymark
