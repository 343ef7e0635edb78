#pragma once

#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Settings/AppSettings.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/RunningAppsList/NewItemChoice.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace quaymark {

class AutoQuitNoticeView;
class HorizontalTileStrip;
class NewItemFloatingButton;
class PanelGroupLayer;
class PanelNoticeCard;
class PermissionNoticeView;
class PanelPreviewRuntimeSeam;
class PanelPreviewRuntimes;
class PanelScrollSpyLink;
class RunningAppsState;

// The root view of the main panel: one column of the pinned section (running-application tiles),
// the list toolbar slot and the scrolling vertical list. It feeds the shared list model from the
// central state and the configuration, and rebuilds its sections when the settings change which
// of them exist.
class HorizontalAppHoverCardWindow;

class PanelView : public QWidget {
    Q_OBJECT
public:
    PanelView(RunningAppsState* state, bool usesNativeLiquidGlass, QWidget* parent = nullptr);
    ~PanelView() override;

    // The preview drawers' runtimes, started and parked with the panel from now on; the seam
    // outlives the view or goes with it (it may be one of its children).
    void setPreviewRuntime(PanelPreviewRuntimeSeam* seam);
    // The tab row the tab-preview drawer stands for, drawn highlighted (kept across list rebuilds).
    void setPreviewHighlightID(std::optional<QString> rowID);
    PanelPreviewRuntimes* previewRuntimes() const { return m_previewRuntimes; }

    RunningAppsListModel* listModel() const { return m_model; }

    // The player widget, built by `factory` at the top of the pinned section while the player is
    // on; none without a factory.
    void setPlayerWidgetFactory(std::function<QWidget*(QWidget* parent)> factory);
    QWidget* playerWidget() const { return m_playerWidget; }
    // The volume widget, built by `factory` under the list while volumes are shown and listed;
    // none without a factory.
    void setVolumeWidgetFactory(std::function<QWidget*(QWidget* parent)> factory);
    // The shortcuts widget, built by `factory` in the pinned section while shortcuts are shown,
    // with its bottom spacing; it takes the dock row's tiles when running applications are shown
    // too (null otherwise). Without a factory the tiles stand alone.
    using ShortcutsWidgetFactory =
        std::function<QWidget*(QWidget* parent, double spacingBeforeNextSection, RunningAppsView* runningTiles)>;
    void setShortcutsWidgetFactory(ShortcutsWidgetFactory factory);
    QWidget* shortcutsWidget() const { return m_shortcutsWidget; }
    QWidget* volumeWidget() const { return m_volumeWidget; }
    bool showsVolumes() const;
    // Hover input for the window-preview drawer from a view of the panel (frame in AppKit screen
    // coordinates); whether the drawer took it.
    bool hoverWindowPreview(const RunningAppInfo& app, bool isHovering, const QRectF& frame,
                            const HorizontalAppHoverPresentation& presentation);
    bool showsPlayer() const;
    // The state has applications quit automatically for the notice to show.
    bool showsAutoQuitNotice() const;
    AutoQuitNoticeView* autoQuitNotice() const { return m_autoQuitNotice; }
    // The notice of an action the permissions stopped, over the bottom of the panel; always
    // there, hidden until an action is blocked.
    PermissionNoticeView* permissionNotice() const { return m_permissionNotice; }
    // The notice about the settings file (reset at start, a save that failed), above the
    // permission notice when both show; hidden until presented.
    PanelNoticeCard* configurationNotice() const { return m_configurationNotice; }
    double playerBottomSpacing() const;
    bool hasPinnedContent() const;
    bool showsVerticalToolbar() const;

    // The sections as built now; null when a section is not shown.
    QWidget* pinnedSection() const { return m_pinned; }
    QWidget* toolbarSection() const { return m_toolbar; }
    QScrollArea* listSection() const { return m_scroll; }
    QWidget* listContent() const { return m_listContent; }
    RunningAppsView* tilesView() const { return m_tilesView; }
    RunningAppsView* verticalListView() const { return m_listView; }
    // The group drag, its overlay and the sticky header over the list; null without a central state.
    PanelGroupLayer* groupLayer() const { return m_groupLayer; }
    // The list's scroll spy, which the sticky header and the group drag follow.
    void setScrollSpy(PanelScrollSpyLink* spy);

    // Whether the list is scrolled more than half a point below its top: its top edge then fades.
    bool showsVerticalTopFade() const { return m_showsVerticalTopFade; }
    // The heights over which the list's top and bottom edges fade out now.
    double listTopFadeHeight() const;
    static constexpr double listBottomFadeHeight = 24;

    // The menu of a context click that nothing inside the panel answered (the program menu's
    // panel variant); each call builds a new menu, which the panel shows once and deletes.
    void setEmptySpaceMenuProvider(std::function<QMenu*()> provider) { m_emptySpaceMenu = std::move(provider); }
    // Shows that menu at a global position; the menu shown, or null without a provider.
    QMenu* showEmptySpaceMenu(const QPoint& globalPosition);
    // The context menu of an application's tile or group header, built fresh for each right click
    // (null: the application has none); the panel shows it once and deletes it.
    void setAppContextMenuProvider(std::function<QMenu*(const RunningAppInfo&)> provider);
    const std::function<QMenu*(const RunningAppInfo&)>& appContextMenuProvider() const { return m_appContextMenu; }
    // Shows the application's menu at a global position; the menu shown, or null.
    QMenu* showAppContextMenu(const RunningAppInfo& app, const QPoint& globalPosition);
    // Called with every tile strip the panel builds (and the one shown now), so the dock row's
    // hit area can attach to its tiles.
    void setTileStripHook(std::function<void(HorizontalTileStrip&)> hook);

    // Where the new-item button and the group headers' "new" action find the listed applications'
    // tabs, conversations and actions; the list itself supplies the visible windows.
    void setNewItemSources(NewItemSources sources);
    // The new-item choices of the listed applications now.
    QList<NewItemChoice> newItemChoices() const;
    // The floating new-item button over the list's bottom-trailing corner; null while the list
    // toolbar is not shown or no central state is there.
    NewItemFloatingButton* newItemButton() const { return m_newItemButton; }
    // The floating card of a hovered tile's quick actions; made on first use.
    HorizontalAppHoverCardWindow* hoverCardWindow();

Q_SIGNALS:
    // A scroll-wheel event over the panel's window (refreshes pause for a moment after one).
    void scrollActivity();
    // A tile of the strip is being dragged to a new place (refreshes wait while it is).
    void tileDragActiveChanged(bool dragging);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppSettings settings() const;
    void rebuildSections();
    // The volume widget's section exists while there is a widget to show and the setting is on;
    // it shows while volumes are mounted.
    bool hasVolumeSection() const;
    void updateVolumeSection();
    void refreshModel();
    RunningAppsView* runningAppsView(RunningAppsContentScope scope, QWidget* parent);
    void setShowsVerticalTopFade(bool shows);
    void placeNotices();
    void updateListFade();
    NewItemSources listNewItemSources() const;

    QPointer<RunningAppsState> m_state;
    QPointer<HorizontalAppHoverCardWindow> m_hoverCardWindow;
    bool m_usesNativeLiquidGlass = false;
    RunningAppsListModel* m_model = nullptr;
    std::function<QWidget*(QWidget*)> m_playerFactory;
    QWidget* m_playerWidget = nullptr;
    std::function<QWidget*(QWidget*)> m_volumeFactory;
    ShortcutsWidgetFactory m_shortcutsFactory;
    QWidget* m_shortcutsWidget = nullptr;
    QWidget* m_volumeWidget = nullptr;
    QWidget* m_volumeSection = nullptr;
    QuaymarkSetting<bool> m_browserModuleEnabled{QStringLiteral("Quaymark.browserModuleEnabled"), true};
    QuaymarkSetting<bool> m_windowPreviewEnabled{QStringLiteral("Quaymark.windowPreviewEnabled"), true};
    QuaymarkSetting<bool> m_browserTabPreviewEnabled{QStringLiteral("Quaymark.browserTabPreviewEnabled"), true};

    QVBoxLayout* m_column = nullptr;
    QString m_sectionsKey;
    QWidget* m_pinned = nullptr;
    AutoQuitNoticeView* m_autoQuitNotice = nullptr;
    PermissionNoticeView* m_permissionNotice = nullptr;
    PanelNoticeCard* m_configurationNotice = nullptr;
    QWidget* m_toolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    // The rows end this far above the list's bottom edge (the new-item button's corner).
    int m_listBottomInset = 0;
    QWidget* m_listContent = nullptr;
    RunningAppsView* m_tilesView = nullptr;
    RunningAppsView* m_listView = nullptr;
    QGraphicsOpacityEffect* m_listFade = nullptr;
    bool m_showsVerticalTopFade = false;
    std::function<QMenu*()> m_emptySpaceMenu;
    std::function<QMenu*(const RunningAppInfo&)> m_appContextMenu;
    std::function<void(HorizontalTileStrip&)> m_tileStripHook;
    PanelGroupLayer* m_groupLayer = nullptr;
    NewItemSources m_newItemSources;
    NewItemFloatingButton* m_newItemButton = nullptr;
    PanelPreviewRuntimes* m_previewRuntimes = nullptr;
    PanelPreviewRuntimeSeam* m_previewSeam = nullptr;
    std::optional<QString> m_previewHighlightID;
};

} // namespace quaymark
