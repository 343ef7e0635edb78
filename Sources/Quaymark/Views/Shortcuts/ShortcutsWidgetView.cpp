#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkIconRenderer.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Support/Panel/QuickDrawerTitleIcon.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Trash/TrashIconProvider.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"
#include "Views/RunningAppsList/Drag/RefusedDragShake.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalRunningAppsLayout.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutDragPreviewView.hpp"
#include "Views/Shortcuts/ShortcutGridSlide.hpp"
#include "Views/Shortcuts/ShortcutsWidgetRoutes.hpp"

#include <QEnterEvent>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace quaymark {

namespace {

constexpr bool joinsDockRowCells = true;

// The widget's own grid: cells of the icon size, at least 8 points apart, the spare width spread.
HorizontalRunningAppsLayout ownGrid(const ShortcutsWidgetMetrics& metrics, int count)
{
    HorizontalRunningAppsLayout grid;
    grid.appCount = count;
    grid.iconSize = metrics.iconSize;
    grid.itemHeight = metrics.itemHeight;
    grid.minimumColumnSpacing = ShortcutsWidgetMetrics::baseMinimumColumnSpacing;
    grid.rowSpacing = metrics.baseRowSpacing;
    return grid;
}

} // namespace

ShortcutsWidgetView::ShortcutsWidgetView(AppState& state, RunningAppsState* runningApps,
                                         std::shared_ptr<ShortcutsWidgetRoutes> routes, double spacingBeforeNextSection,
                                         RunningAppsView* runningTiles, QWidget* parent)
    : QWidget(parent)
    , m_state(&state)
    , m_runningApps(runningApps)
    , m_routes(std::move(routes))
    , m_spacingBeforeNextSection(spacingBeforeNextSection)
    , m_runningTiles(runningTiles)
{
    setObjectName(QStringLiteral("shortcutsWidget"));
    m_slide = new ShortcutGridSlide([this](const QUuid& id) { return m_buttons.value(id); }, this);
    m_windowPreviewEnabled.setOwner(this);
    m_browserTabPreviewEnabled.setOwner(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_runningTiles) {
        m_column = new QVBoxLayout(this);
        m_column->setSpacing(0);
        m_column->addWidget(m_runningTiles);
        // The strip takes the buttons as cells only once its callers find tiles by key rather than
        // by position (the dock row's tests and menus still count tiles from the front).
        if (HorizontalTileStrip* tiles = joinsDockRowCells ? strip() : nullptr) {
            HorizontalTileStrip::ForeignCells cells;
            cells.hasCell = [this](const QString& key) { return m_cellKeys.contains(key); };
            cells.place = [this](const QHash<QString, QRect>& frames) { placeStripCells(frames); };
            tiles->setForeignCells(std::move(cells));
        }
        // The Trash is the strip's own tile here: a drag of it starts nothing and shakes it.
        if (HorizontalTileStrip* tiles = strip())
            tiles->setDragRefusal([this](const QString& key) {
                if (key != UnifiedDockOrder::trashKey())
                    return false;
                if (m_hooks.refuseTrashDrag)
                    m_hooks.refuseTrashDrag();
                return true;
            });
    }
    if (m_column)
        m_column->setContentsMargins(0, 0, 0, bottomPadding());

    connect(&state, &AppState::settingsChanged, this, &ShortcutsWidgetView::refreshInputs);
    connect(&state, &AppState::uncommonShortcutIDsChanged, this, [this] {
        refreshInputs();
        // The Trash shortcut went to the application drawer: its drawer closes.
        if (m_state && m_state->uncommonShortcutIDs().contains(TrashShortcut::id) && m_routes)
            m_routes->hideTrashDrawer();
    });
    connect(&state, &AppState::runningAppsChanged, this, &ShortcutsWidgetView::refreshLooks);
    connect(&state, &AppState::browserTabSnapshotRevisionChanged, this, &ShortcutsWidgetView::refreshLooks);
    connect(&state, &AppState::trashInfoChanged, this, &ShortcutsWidgetView::refreshLooks);
    connect(&m_model, &ShortcutsWidgetModel::displayedChanged, this, &ShortcutsWidgetView::rebuildButtons);
    connect(&m_model, &ShortcutsWidgetModel::stateChanged, this, &ShortcutsWidgetView::refreshLooks);
    connect(&m_model, &ShortcutsWidgetModel::stateChanged, this, &ShortcutsWidgetView::followTrashShake);

    if (DockHoverMagnifier* magnifier = m_runningApps ? m_runningApps->dockHoverMagnifier() : nullptr) {
        connect(magnifier, &DockHoverMagnifier::magnifiedKeyChanged, this, [this, magnifier] {
            const std::optional<QString>& key = magnifier->magnifiedKey();
            for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
                (*it)->setMagnified(key && *key == ShortcutClasses::hoverKey(it.key()) && magnifier->scale(*key) > 1,
                                    magnifier->animation().has_value());
        });
    }
    if (DockHoverTracker* tracker = m_runningApps ? m_runningApps->dockHoverTracker() : nullptr; tracker && !m_runningTiles)
        tracker->watchRow(this);
    // The application drag from the drawer ended: its shadow goes unless a shortcut drag runs.
    connect(&QuaymarkDragSession::shared(), &QuaymarkDragSession::launchpadAppPayloadChanged, this, [this] {
        if (!QuaymarkDragSession::shared().launchpadAppPayload() && !m_model.isDraggingShortcut())
            m_model.setLaunchpadShortcutShadow(std::nullopt);
    });
    NotificationCenter::shared().observe(PanelController::didHideNotification, this,
                                         [this](const Notification&) { finishShortcutDrag(); });

    const AppSettings& settings = state.settings();
    m_lastIconSize = settings.shortcutIconSize;
    m_lastShowTrash = settings.showTrash;
    refreshInputs();
    rebuildButtons();
}

ShortcutsWidgetView::~ShortcutsWidgetView()
{
    if (HorizontalTileStrip* tiles = strip())
        tiles->setForeignCells({});
    // The buttons may stand in the strip, which outlives nothing of this widget's.
    qDeleteAll(std::exchange(m_buttons, {}));
}

HorizontalTileStrip* ShortcutsWidgetView::strip() const
{
    return m_runningTiles ? m_runningTiles->tileStrip() : nullptr;
}

ShortcutsWidgetMetrics ShortcutsWidgetView::metrics() const
{
    return ShortcutsWidgetMetrics(m_state ? m_state->settings().shortcutIconSize : ShortcutsWidgetMetrics::fallbackIconSize);
}

int ShortcutsWidgetView::bottomPadding() const
{
    if (!(m_spacingBeforeNextSection > 0))
        return 0;
    // The strip keeps room around its tiles; the padding counts from the tiles' bottom edge.
    const int overhang = strip() ? strip()->overhang() : 0;
    return std::max(0, int(std::round(m_spacingBeforeNextSection)) - overhang);
}

void ShortcutsWidgetView::setSources(Sources sources)
{
    m_sources = std::move(sources);
    refreshLooks();
}

void ShortcutsWidgetView::refreshInputs()
{
    if (!m_state)
        return;
    const AppSettings& settings = m_state->settings();
    if (settings.shortcutIconSize != m_lastIconSize) {
        // The cells change under the pointer: a drag ends.
        m_lastIconSize = settings.shortcutIconSize;
        finishShortcutDrag();
    }
    if (m_lastShowTrash && !settings.showTrash && m_routes)
        m_routes->hideTrashDrawer();
    m_lastShowTrash = settings.showTrash;
    ShortcutsWidgetInputs inputs;
    inputs.shortcuts = settings.shortcuts;
    inputs.showTrash = settings.showTrash;
    inputs.uncommonShortcutIDs = m_state->uncommonShortcutIDs();
    inputs.dockRowMode = isDockRowMode();
    m_model.setInputs(std::move(inputs));
    // Some shortcut points at a file: the open-items scan may look again.
    refreshLooks();
}

void ShortcutsWidgetView::rebuildButtons()
{
    QList<ShortcutItem> shown;
    // Until the strip takes them as cells the dock row shows no buttons: a button without a cell
    // would stand over the first tile.
    const bool showsButtons = !isDockRowMode() || joinsDockRowCells;
    for (const ShortcutItem& item : showsButtons ? m_model.displayedCommonShortcuts() : QList<ShortcutItem>()) {
        // In the dock row the Trash is the strip's own tile.
        if (isDockRowMode() && TrashShortcut::isTrashShortcut(item))
            continue;
        shown.append(item);
    }
    m_shown = std::move(shown);
    m_cellKeys.clear();
    for (const ShortcutItem& item : std::as_const(m_shown))
        m_cellKeys.insert(UnifiedDockOrder::shortcutKey(item.id));
    QWidget* host = strip() ? static_cast<QWidget*>(strip()) : this;
    DockHoverTracker* tracker = m_runningApps ? m_runningApps->dockHoverTracker() : nullptr;
    QHash<QUuid, ShortcutButton*> kept;
    for (const ShortcutItem& item : std::as_const(m_shown)) {
        if (ShortcutButton* existing = m_buttons.take(item.id)) {
            kept.insert(item.id, existing);
            continue;
        }
        auto* button = new ShortcutButton(item.id, host);
        const QUuid id = item.id;
        connect(button, &ShortcutButton::pressChanged, this, [this, id](bool pressed) {
            if (pressed)
                m_model.setPressedShortcutID(id);
            else if (m_model.pressedShortcutID() == id)
                m_model.setPressedShortcutID(std::nullopt);
        });
        connect(button, &ShortcutButton::clicked, this, [this, id] {
            if (const auto item = shortcut(id))
                click(*item);
        });
        connect(button, &ShortcutButton::hoverChanged, this, [this, id](bool hovering, const QRectF& frame) {
            if (const auto item = shortcut(id))
                hover(*item, hovering, frame);
        });
        connect(button, &ShortcutButton::contextMenuRequested, this, [this, id](const QPoint& at) {
            if (const auto item = shortcut(id); item && m_hooks.contextMenu)
                m_hooks.contextMenu(*item, at);
        });
        connect(button, &ShortcutButton::dragBegan, this, [this, id](const QPoint& at) {
            const auto item = shortcut(id);
            if (item && m_hooks.beginDrag && m_hooks.beginDrag(*item, at))
                m_model.setDraggedShortcutID(id);
        });
        connect(button, &ShortcutButton::dragMoved, this, [this, id](const QPoint& at) {
            if (const auto item = shortcut(id); item && m_model.draggedShortcutID() == id && m_hooks.updateDrag)
                m_hooks.updateDrag(*item, at);
        });
        connect(button, &ShortcutButton::dragEnded, this, [this, id](const QPoint& at) {
            if (const auto item = shortcut(id); item && m_model.draggedShortcutID() == id && m_hooks.dropDrag)
                m_hooks.dropDrag(*item, at);
            finishShortcutDrag();
        });
        // The name tip stands in for the previews: it shows only while both are off.
        quaymarkTip(button, [this, id]() -> QString {
            if (m_windowPreviewEnabled.value() || m_browserTabPreviewEnabled.value())
                return {};
            const auto item = shortcut(id);
            return item ? ShortcutClasses::displayTitle(*item) : QString();
        });
        button->followDockHover(tracker);
        if (isDockRowMode())
            installIconDrag(*button);
        kept.insert(id, button);
    }
    // Buttons whose shortcut went away; one may be handling the click that removed it.
    for (ShortcutButton* gone : std::as_const(m_buttons)) {
        gone->hide();
        gone->deleteLater();
    }
    m_buttons = std::move(kept);
    refreshLooks();
    if (HorizontalTileStrip* tiles = strip()) {
        tiles->reloadTiles();
        // The row stays while it holds shortcut cells, also with no application running.
        if (!tiles->tileIDs().isEmpty())
            tiles->show();
    } else {
        layoutOwnGrid(true);
    }
    updateGeometry();
}

ShortcutClass ShortcutsWidgetView::classOf(const ShortcutItem& shortcut) const
{
    return ShortcutClasses::classify(shortcut, m_sources.fileTarget ? m_sources.fileTarget : ShortcutClasses::FileTargetReader(
                                                                                               &FinderDrawerLinkMode::url));
}

std::optional<QImage> ShortcutsWidgetView::shortcutImage(const ShortcutItem& shortcut) const
{
    if (TrashShortcut::isTrashShortcut(shortcut)) {
        const bool full = m_state && m_state->trashInfo().itemCount >= 1;
        return full ? TrashIconProvider::fullShortcutIcon() : TrashIconProvider::emptyShortcutIcon();
    }
    const ShortcutIconStyle style = shortcut.resolvedIconStyle();
    if (style != ShortcutIconStyle::automatic && m_sources.configuredImage)
        if (auto image = m_sources.configuredImage(shortcut))
            return image;
    if (style == ShortcutIconStyle::text && shortcut.textIcon)
        return DrawerLinkIconRenderer::drawTextIcon(*shortcut.textIcon);
    if (const auto kind = ShortcutClasses::drawerKind(shortcut)) {
        const QIcon icon = QuickDrawerTitleIcon::iconTable().value(toRaw(*kind));
        if (!icon.isNull())
            return icon.pixmap(128, 128).toImage();
    }
    if (m_sources.configuredImage)
        if (auto image = m_sources.configuredImage(shortcut))
            return image;
    if (shortcut.kind == ShortcutKind::app && m_runningApps && !shortcut.value.trimmed().isEmpty()) {
        const QImage icon = m_runningApps->applicationIcon(std::nullopt, shortcut.value.trimmed());
        if (!icon.isNull())
            return icon;
    }
    return std::nullopt;
}

QImage ShortcutsWidgetView::iconImage(const ShortcutItem& shortcut, bool* isTemplate) const
{
    *isTemplate = false;
    if (auto image = shortcutImage(shortcut))
        return *image;
    if (const auto title = ShortcutClasses::defaultLetterIconTitle(shortcut)) {
        ShortcutItem named = shortcut;
        named.title = *title;
        return DrawerLinkIconRenderer::drawTextIcon(DrawerLinkIconRenderer::fallbackTextIcon(named));
    }
    *isTemplate = true;
    const QString symbol = shortcut.symbolName.trimmed();
    const double size = metrics().iconSize;
    const qreal ratio = devicePixelRatioF();
    return QuaymarkIcons::image(symbol.isEmpty() ? QStringLiteral("app.dashed") : symbol, size, ratio).value_or(QImage());
}

void ShortcutsWidgetView::refreshLooks()
{
    if (!m_state)
        return;
    // Shared by every button: the hosts of open tabs (listed only when a web shortcut exists) and
    // the running applications' bundles.
    ShortcutOpenIndicator open;
    if (ShortcutOpenIndicator::hasWebShortcut(m_shown))
        open.openHosts = ShortcutOpenIndicator::hostsOf(m_state->browserTabPreviewTargets());
    for (const RunningAppInfo& app : m_state->runningApps())
        if (app.isRunning && app.bundleURL)
            open.runningAppPaths.insert(standardizedPath(*app.bundleURL));
    open.openToolID = m_model.openToolID();
    if (m_sources.openPaths)
        open.openPaths = m_sources.openPaths();
    open.openItemKey = m_sources.openItemKey;
    open.handlerAppURL = m_sources.handlerAppURL;
    m_openIndicator = std::move(open);

    const ShortcutsWidgetMetrics sizes = metrics();
    const bool trashFull = m_state->trashInfo().itemCount >= 1;
    QHash<QString, std::pair<QImage, bool>> icons;
    const auto iconOf = [&](const ShortcutItem& item) {
        // Everything that changes the picture is in its key; the Trash also by its fill.
        const QString key = DrawerLinkIconRenderer::cacheKey(item, TrashShortcut::isTrashShortcut(item) ? std::optional(trashFull)
                                                                                                       : std::nullopt)
                          + QChar(0x1f) + item.symbolName + QChar(0x1f) + QString::number(sizes.iconSize);
        auto found = m_icons.constFind(key);
        if (found == m_icons.cend()) {
            bool isTemplate = false;
            QImage image = iconImage(item, &isTemplate);
            found = m_icons.insert(key, {std::move(image), isTemplate});
        }
        icons.insert(key, *found);
        return *found;
    };
    const RunningStatusLightState light = m_state->displayedRunningLightState(RunningStatusLightState::running());
    for (const ShortcutItem& item : std::as_const(m_shown)) {
        ShortcutButton* button = m_buttons.value(item.id);
        if (!button)
            continue;
        ShortcutButton::Look look;
        std::tie(look.image, look.isTemplate) = iconOf(item);
        look.iconSize = strip() ? strip()->iconSize() : sizes.iconSize;
        look.cornerRadius = look.iconSize * 0.22;
        look.blank = ShortcutClasses::isBlank(item);
        look.open = m_openIndicator.isOpen(item);
        look.pressed = m_model.pressedShortcutID() == item.id;
        // The gap of an incoming application shows as an empty cell.
        const auto& shadow = m_model.launchpadShortcutShadow();
        look.dragged = m_model.draggedShortcutID() == item.id || (shadow && shadow->id() == item.id);
        look.shakeProgress = TrashShortcut::isTrashShortcut(item) ? m_model.trashShakeCount() : 0;
        look.light = light;
        button->setLook(std::move(look));
    }
    m_icons = std::move(icons);
}

void ShortcutsWidgetView::followTrashShake()
{
    const double count = m_model.trashShakeCount();
    HorizontalTileStrip* tiles = strip();
    if (count == m_trashShakeTarget || !tiles || !m_runningApps)
        return;
    m_trashShakeTarget = count;
    if (!m_trashShake)
        m_trashShake = std::make_unique<RefusedDragShake>(m_runningApps->scheduler());
    // One whole shake for each step of the count; without motion the tile stays at rest.
    const QPointer<HorizontalTileStrip> shaken(tiles);
    m_trashShake->play(
        [shaken](double offset) {
            if (shaken)
                shaken->setTileShakeOffset(UnifiedDockOrder::trashKey(), offset);
        },
        kTrashShakeSeconds);
}

void ShortcutsWidgetView::layoutOwnGrid(bool slides)
{
    if (strip())
        return;
    const ShortcutsWidgetMetrics sizes = metrics();
    const HorizontalRunningAppsLayout grid = ownGrid(sizes, int(m_shown.size()));
    const QSize side(int(std::round(sizes.iconSize)), int(std::round(sizes.iconSize)));
    const bool moves = slides && isVisible() && QuaymarkMotion::smallAnimationsAllowed();
    ShortcutGridSlide::Paths path;
    for (int i = 0; i < m_shown.size(); ++i) {
        ShortcutButton* button = m_buttons.value(m_shown[i].id);
        if (!button)
            continue;
        const QRectF frame = grid.tileFrame(i, width());
        const QPoint target(int(std::round(frame.x())), int(std::round(frame.y())));
        // A button on screen slides from where it stands now; a new one appears at its cell.
        if (moves && button->isVisible() && button->cell().topLeft() != target && button->cell().size() == side) {
            path.insert(m_shown[i].id, {button->cell().topLeft(), target});
            continue;
        }
        button->setCell(QRect(target, side));
        button->show();
    }
    m_slide->start(std::move(path), side.width());
}

bool ShortcutsWidgetView::isSlidingButtons() const
{
    return m_slide->isRunning();
}

namespace {

// Whether a widget of the strip's own stands above one of the buttons (children run from the
// bottom of the stack to its top).
bool buttonsAreCovered(const QWidget& host)
{
    bool ownAbove = false;
    const QObjectList& children = host.children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const auto* widget = qobject_cast<const QWidget*>(*it);
        if (!widget)
            continue;
        if (!qobject_cast<const ShortcutButton*>(widget))
            ownAbove = true;
        else if (ownAbove)
            return true;
    }
    return false;
}

} // namespace

void ShortcutsWidgetView::placeStripCells(const QHash<QString, QRect>& frames)
{
    // Raising repaints the button: only when a tile's widget of the strip came above it.
    const bool raises = strip() && buttonsAreCovered(*strip());
    // A hidden button ends its drag, which may change the buttons: a snapshot is walked.
    const QHash<QUuid, ShortcutButton*> buttons = m_buttons;
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        const QPointer<ShortcutButton> button = *it;
        const auto frame = frames.constFind(UnifiedDockOrder::shortcutKey(it.key()));
        if (frame == frames.cend()) {
            // The dragged button keeps the pointer while its tile is off the row; its look hides it.
            if (m_model.draggedShortcutID() != it.key() && button)
                button->hide();
            continue;
        }
        if (!button)
            continue;
        button->setCell(*frame);
        button->show();
        if (raises)
            button->raise();
    }
}

int ShortcutsWidgetView::heightForWidth(int width) const
{
    if (m_column)
        return m_column->heightForWidth(width);
    const int padding = bottomPadding();
    if (m_shown.isEmpty())
        return padding;
    const ShortcutsWidgetMetrics sizes = metrics();
    const QSizeF grid = ownGrid(sizes, int(m_shown.size())).size(width);
    return int(std::ceil(std::max(grid.height(), sizes.itemHeight))) + padding;
}

QSize ShortcutsWidgetView::sizeHint() const
{
    if (m_column)
        return QWidget::sizeHint();
    const int w = std::max(width(), int(metrics().iconSize));
    return {w, heightForWidth(w)};
}

QSize ShortcutsWidgetView::minimumSizeHint() const
{
    if (m_column)
        return QWidget::minimumSizeHint();
    return {int(metrics().iconSize), heightForWidth(width())};
}

void ShortcutsWidgetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOwnGrid();
}

QList<QUuid> ShortcutsWidgetView::buttonIDs() const
{
    QList<QUuid> ids;
    for (const ShortcutItem& item : m_shown)
        ids.append(item.id);
    return ids;
}

ShortcutButton* ShortcutsWidgetView::button(const QUuid& id) const
{
    return m_buttons.value(id);
}

std::optional<ShortcutItem> ShortcutsWidgetView::shortcut(const QUuid& id) const
{
    for (const ShortcutItem& item : m_shown)
        if (item.id == id)
            return item;
    return std::nullopt;
}

void ShortcutsWidgetView::toolDrawerEvent(const QUuid& id, bool opened)
{
    m_model.toolDrawerEvent(id, opened);
}

void ShortcutsWidgetView::installIconDrag(ShortcutButton& button)
{
    const QUuid id = button.shortcutID();
    QPointer<ShortcutButton> guarded(&button);
    NativeItemDragOverlay overlay;
    overlay.activate = [this, id] {
        if (const auto item = shortcut(id))
            click(*item);
    };
    overlay.pressChanged = [this, id](bool pressed) {
        if (pressed)
            m_model.setPressedShortcutID(id);
        else if (m_model.pressedShortcutID() == id)
            m_model.setPressedShortcutID(std::nullopt);
    };
    overlay.beginDrag = [this, id]() -> QMimeData* {
        const auto item = shortcut(id);
        if (item && m_hooks.beginIconDrag && m_hooks.beginIconDrag(*item))
            m_model.setDraggedShortcutID(id);
        return QuaymarkDragProvider::shortcutPasteboardItem(id).release();
    };
    overlay.endDrag = [this, id] {
        const bool dragged = m_model.draggedShortcutID() == id;
        if (const auto item = shortcut(id); item && dragged && m_hooks.endIconDrag)
            m_hooks.endIconDrag(*item);
        if (dragged)
            finishShortcutDrag();
    };
    overlay.isIcon = true;
    overlay.iconDragItem = IconDragItem{IconDragItem::Kind::dockTile, UnifiedDockOrder::shortcutKey(id)};
    overlay.preview = [this, id, guarded]() -> QWidget* {
        const auto item = shortcut(id);
        if (!item || !guarded)
            return nullptr;
        const ShortcutButton::Look& look = guarded->look();
        ShortcutDragPreview preview;
        preview.title = ShortcutClasses::displayTitle(*item);
        if (!look.image.isNull())
            preview.image = QPixmap::fromImage(look.image);
        preview.symbolName = item->symbolName;
        preview.iconSize = look.iconSize;
        preview.itemHeight = look.iconSize;
        preview.iconCornerRadius = look.cornerRadius;
        return new ShortcutDragPreviewView(std::move(preview));
    };
    // Only the cell takes the mouse, as it does for the button.
    overlay.frameInItem = [guarded] { return guarded ? guarded->iconFrame().toRect() : QRect(); };
    overlay.install(&button);
}

void ShortcutsWidgetView::finishShortcutDrag()
{
    m_model.finishShortcutDrag();
}

bool ShortcutsWidgetView::anyDragRunning() const
{
    return m_model.isDraggingShortcut() || QuaymarkDragSession::shared().launchpadAppPayload().has_value()
        || (m_routes && m_routes->isDockTileDragged());
}

void ShortcutsWidgetView::click(const ShortcutItem& shortcut)
{
    if (!m_routes)
        return;
    const ShortcutClass kind = classOf(shortcut);
    if (kind == ShortcutClass::web || kind == ShortcutClass::link)
        m_routes->closeWindowPreviewNow();
    if (kind == ShortcutClass::fileOrFolder)
        m_routes->fileOrFolderClicked(shortcut.id);
    if (const auto drawer = ShortcutClasses::drawerKind(shortcut); drawer && kind == ShortcutClass::drawer) {
        m_routes->cancelHoverOpenDrawer(*drawer);
        m_routes->openDrawer(*drawer, false);
        return;
    }
    // A blank shortcut does nothing.
    if (!ShortcutClasses::isBlank(shortcut))
        m_routes->launch(shortcut);
}

void ShortcutsWidgetView::hover(const ShortcutItem& shortcut, bool isHovering, const QRectF& globalFrame)
{
    const QString key = ShortcutClasses::hoverKey(shortcut.id);
    if (DockHoverMagnifier* magnifier = m_runningApps ? m_runningApps->dockHoverMagnifier() : nullptr) {
        if (isHovering)
            magnifier->magnify(key, globalFrame);
        else
            magnifier->release(key);
    }
    if (!m_routes)
        return;
    const bool appDrag = QuaymarkDragSession::shared().launchpadAppPayload().has_value();
    switch (classOf(shortcut)) {
    case ShortcutClass::fileOrFolder: {
        if (isHovering && (!m_windowPreviewEnabled.value() || anyDragRunning()))
            return;
        const auto url = m_sources.fileTarget ? m_sources.fileTarget(shortcut) : FinderDrawerLinkMode::url(shortcut);
        if (url)
            m_routes->hoverLinkFolder(*url, shortcut.id, isHovering);
        return;
    }
    case ShortcutClass::web:
    case ShortcutClass::link: {
        if (!m_windowPreviewEnabled.value() || anyDragRunning())
            return;
        const bool web = ShortcutOpenIndicator::shortcutHost(shortcut).has_value();
        RunningAppInfo app;
        app.id = ShortcutClasses::previewAppID(shortcut.id, web);
        app.pid = -1;
        app.name = shortcut.title;
        if (const auto image = shortcutImage(shortcut))
            app.icon = QIcon(QPixmap::fromImage(*image));
        app.isActive = false;
        app.isRunning = false;
        app.isKeptInDock = true;
        m_routes->hoverPreview(app, shortcut, isHovering, globalFrame, web);
        return;
    }
    case ShortcutClass::trash:
        m_routes->hoverTrash(isHovering, isHovering && !m_model.isDraggingShortcut() && !appDrag);
        return;
    case ShortcutClass::drawer: {
        const auto kind = ShortcutClasses::drawerKind(shortcut);
        if (!kind)
            return;
        if (!isHovering)
            m_routes->closeDrawerSoon(*kind);
        else if (!m_model.isDraggingShortcut() && !appDrag)
            m_routes->openDrawer(*kind, true);
        return;
    }
    case ShortcutClass::plain:
        return; // magnification only
    }
}

void ShortcutsWidgetView::enterEvent(QEnterEvent* event)
{
    if (m_routes)
        m_routes->pointerEnteredWidget();
    QWidget::enterEvent(event);
}

void ShortcutsWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        appear();
    }
}

void ShortcutsWidgetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_appeared && !isVisible()) {
        m_appeared = false;
        disappear();
    }
}

void ShortcutsWidgetView::appear()
{
    if (m_hooks.appear)
        m_hooks.appear();
    layoutOwnGrid();
    if (HorizontalTileStrip* tiles = strip())
        tiles->reloadTiles();
}

void ShortcutsWidgetView::disappear()
{
    if (m_routes)
        m_routes->cancelHoverOpenDrawer(std::nullopt);
    finishShortcutDrag();
}

} // namespace quaymark
