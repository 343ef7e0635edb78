#pragma once

#include "Persistence/QuaymarkSetting.hpp"
#include "Views/Shortcuts/ShortcutClass.hpp"
#include "Services/Shortcuts/ShortcutOpenIndicator.hpp"
#include "Views/Shortcuts/ShortcutsWidgetMetrics.hpp"
#include "Views/Shortcuts/ShortcutsWidgetModel.hpp"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quaymark {

class AppState;
class HorizontalTileStrip;
class RefusedDragShake;
class RunningAppsState;
class RunningAppsView;
class ShortcutButton;
class ShortcutGridSlide;
class ShortcutsWidgetRoutes;

// The pinned shortcuts of the main panel: one button per shortcut the user keeps in the panel.
// With the running applications shown (dock-row mode) the buttons are cells of the dock row's tile
// strip, ordered with the application tiles by the dock row's one order, and the strip keeps its
// own application and Trash tiles; otherwise the widget lays its buttons out in a grid of its own.
// A click on a drawer shortcut opens its drawer, any other non-blank shortcut is launched through
// the central state; a hover opens the drawer or preview the shortcut's class calls for.
class ShortcutsWidgetView final : public QWidget {
    Q_OBJECT
public:
    // Attachment points for the menu and the drag of the buttons; each may be left empty.
    struct Hooks {
        std::function<void(const ShortcutItem&, const QPoint& globalPosition)> contextMenu;
        // A drag of a button began; false: refused (the button stays).
        std::function<bool(const ShortcutItem&, const QPoint& globalPosition)> beginDrag;
        std::function<void(const ShortcutItem&, const QPoint& globalPosition)> updateDrag;
        std::function<void(const ShortcutItem&, const QPoint& globalPosition)> dropDrag;
        // In the dock row a button's drag is the floating icon drag of its dock-order key: it
        // began (false: the dock order took no drag), and it ended, landed or flown back.
        std::function<bool(const ShortcutItem&)> beginIconDrag;
        std::function<void(const ShortcutItem&)> endIconDrag;
        // In the dock row the strip's Trash tile turns its drags away; each attempt is told here.
        std::function<void()> refuseTrashDrag;
        // Each time the widget appears (the configuration's repairs run here).
        std::function<void()> appear;
    };
    // What other services know of the shortcuts; each may be left empty.
    struct Sources {
        // The configured or default image of a shortcut (the icon store).
        std::function<std::optional<QImage>(const ShortcutItem&)> configuredImage;
        // The open files and folders and how a file URL is keyed among them.
        std::function<QSet<QString>()> openPaths;
        std::function<QString(const QUrl&)> openItemKey;
        // The application that opens a link shortcut.
        std::function<std::optional<QUrl>(const ShortcutItem&)> handlerAppURL;
        // The existing, non-package local target of a shortcut; empty: the Finder drawer's rule.
        ShortcutClasses::FileTargetReader fileTarget;
    };

    // `runningTiles`: the dock row's tiles (dock-row mode), taken into the widget; none: the
    // widget's own grid. `runningApps` gives the dock hover and the running light.
    ShortcutsWidgetView(AppState& state, RunningAppsState* runningApps, std::shared_ptr<ShortcutsWidgetRoutes> routes,
                        double spacingBeforeNextSection, RunningAppsView* runningTiles, QWidget* parent = nullptr);
    ~ShortcutsWidgetView() override;

    ShortcutsWidgetModel& model() { return m_model; }
    const ShortcutsWidgetModel& model() const { return m_model; }
    bool isDockRowMode() const { return m_runningTiles != nullptr; }
    RunningAppsView* runningTiles() const { return m_runningTiles; }
    double spacingBeforeNextSection() const { return m_spacingBeforeNextSection; }
    ShortcutsWidgetMetrics metrics() const;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks& hooks() const { return m_hooks; }
    void setSources(Sources sources);

    // The buttons shown, in order, and one by id (null when it has none).
    QList<QUuid> buttonIDs() const;
    ShortcutButton* button(const QUuid& id) const;
    // The shortcut behind a button, as shown now.
    std::optional<ShortcutItem> shortcut(const QUuid& id) const;
    // The own grid's buttons are on their way to new cells after a change of order.
    bool isSlidingButtons() const;

    // A drawer behind a built-in shortcut was shown or closed.
    void toolDrawerEvent(const QUuid& id, bool opened);
    // Ends any shortcut drag (the panel hid, the icon size changed, the widget went away).
    void finishShortcutDrag();

    // The click and the hover of one button, by the shortcut's class.
    void click(const ShortcutItem& shortcut);
    void hover(const ShortcutItem& shortcut, bool isHovering, const QRectF& globalFrame);
    // The picture of a shortcut: the Trash's, the configured one, the drawer's; none otherwise.
    std::optional<QImage> shortcutImage(const ShortcutItem& shortcut) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void refreshInputs();
    void rebuildButtons();
    // The dock row's button: its press, click and drag go through the item drag layer, whose drag
    // is the floating icon drag of the button's dock-order key.
    void installIconDrag(ShortcutButton& button);
    void refreshLooks();
    // The Trash tile of the dock row shakes once for each step of the model's shake count.
    void followTrashShake();
    // `slides`: buttons already shown move to their new cells over the slide's time, when motion
    // is allowed; new buttons stand at theirs.
    void layoutOwnGrid(bool slides = false);
    void placeStripCells(const QHash<QString, QRect>& frames);
    HorizontalTileStrip* strip() const;
    int bottomPadding() const;
    QImage iconImage(const ShortcutItem& shortcut, bool* isTemplate) const;
    ShortcutClass classOf(const ShortcutItem& shortcut) const;
    bool anyDragRunning() const;
    void appear();
    void disappear();

    QPointer<AppState> m_state;
    QPointer<RunningAppsState> m_runningApps;
    std::shared_ptr<ShortcutsWidgetRoutes> m_routes;
    double m_spacingBeforeNextSection = 0;
    RunningAppsView* m_runningTiles = nullptr;
    QVBoxLayout* m_column = nullptr;
    ShortcutsWidgetModel m_model;
    Hooks m_hooks;
    Sources m_sources;
    QList<ShortcutItem> m_shown;        // the buttons' shortcuts, in order
    QSet<QString> m_cellKeys;           // their dock order keys
    // Each shown shortcut's icon by its look (kept only for the shortcuts shown).
    mutable QHash<QString, std::pair<QImage, bool>> m_icons;
    QHash<QUuid, ShortcutButton*> m_buttons;
    ShortcutGridSlide* m_slide = nullptr;
    static constexpr double kTrashShakeSeconds = 0.36;
    std::unique_ptr<RefusedDragShake> m_trashShake;
    double m_trashShakeTarget = 0;
    ShortcutOpenIndicator m_openIndicator;
    double m_lastIconSize = 0;
    bool m_lastShowTrash = true;
    bool m_appeared = false;
    QuaymarkSetting<bool> m_windowPreviewEnabled{QStringLiteral("Quaymark.windowPreviewEnabled"), true};
    QuaymarkSetting<bool> m_browserTabPreviewEnabled{QStringLiteral("Quaymark.browserTabPreviewEnabled"), true};
};

} // namespace quaymark
