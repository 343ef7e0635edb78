#pragma once

#include "Foundation/Animator.hpp"
#include "Ordering/ReorderDragZone.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/Timeline/PanelRecentlyClosed.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarModel.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarState.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;

namespace quaymark {

class IconDragController;
class PanelListNavigator;
class ReorderIconDropZone;
class RunningAppsListModel;
class RunningAppsState;
class VerticalListBarSegment;
class VerticalListPageDots;
class VerticalListToolbarButton;

// The thin bar above the vertical list: the mode dots in its centre and, in time mode, the
// recently-closed button at its leading edge and the filter button at its trailing edge. On demand
// it lays the tray of group segments (or, on the recently-closed page, of source applications)
// over itself. Rebuilt from the list model, the navigator and its own state. Main thread.
class VerticalListToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 30;
    // After raising a window of a group without rows, the list looks its active window up again.
    static constexpr int activatedWindowRefreshDelayMilliseconds = 80;

    VerticalListToolbar(RunningAppsListModel* model, RunningAppsState* state, Scheduler& scheduler,
                        PanelListNavigator& navigator, QWidget* parent = nullptr);
    ~VerticalListToolbar() override;

    VerticalListToolbarState& toolbarState() { return m_toolbarState; }
    const VerticalListToolbarLayout& layoutNow() const { return m_layout; }
    PanelRecentlyClosed& recentlyClosed() { return m_closed; }

    // Who switches the list mode (the running-apps view's page slide).
    void setModeSwitcher(std::function<void(const QString& mode, bool towardNext)> switcher)
    {
        m_switchMode = std::move(switcher);
    }
    // Who stores a new group order: every group of the list in its new order.
    void setOrderSaver(std::function<void(const QList<PanelListGroup>&)> saver) { m_saveOrder = std::move(saver); }
    void setExclusionHover(std::function<void(bool)> hover) { m_exclusionHover = std::move(hover); }

    // The controls as built now (null while absent).
    VerticalListToolbarButton* closedButton() const;
    VerticalListToolbarButton* filterButton() const;
    VerticalListPageDots* pageDots() const { return m_dots; }
    QLabel* title() const { return m_title; }
    QWidget* tray() const;
    QScrollArea* trayScroll() const { return m_trayScroll; }
    QList<VerticalListBarSegment*> traySegments() const;
    VerticalListBarSegment* allSegment() const { return m_allSegment; }

    // A segment's click: scroll to the group, filter the time list, or activate its window or app.
    // By value: closing the tray rebuilds the layout the caller's group came from.
    void selectBarGroup(PanelListGroup group);

    // The segments' reorder zone: the row under "__barTray__" and each group segment under its id.
    // A segment's item drag layer hands its drag to it, and it runs on the icon drag controller.
    static inline const QString barTrayTarget = QStringLiteral("__barTray__");
    // The controller the segment drags run on (null: the shared one); set before the tray opens.
    void setIconDragController(IconDragController* controller);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(VerticalListToolbarState::Motion motion = VerticalListToolbarState::Motion::none);
    void listChanged();
    VerticalListToolbarInputs inputs() const;
    void rebuildTray();
    void placeTray();
    void placeSegments(bool animated);
    void placeControls();
    void setShown(QWidget* widget, QGraphicsOpacityEffect* effect, Animator& animator, bool shown,
                  double seconds);
    double secondsFor(VerticalListToolbarState::Motion motion) const;
    VerticalListBarSegment* makeSegment(const QString& id, std::optional<QPixmap> icon, bool isPrivate, bool roundIcon,
                                        QWidget* parent);
    std::optional<QPixmap> iconOf(const QString& appID) const;
    void exclusionHover(bool hovering) const;
    // The pointer's hover over the bar; while it lasts, a pop-up menu closing makes the bar look
    // whether the pointer is still over it (the menu's grab may have taken the leave it had).
    void setPointerOver(bool over);
    void recheckPointerAfterMenu();
    void applyTitleFont();
    void installSegmentDrag(VerticalListBarSegment* segment, const PanelListGroup& group);
    // The group's context menu on its segment.
    void installSegmentMenu(VerticalListBarSegment& segment, const PanelListGroup& group);
    ReorderDragZone<QString>::Handlers barDragHandlers();
    void barDragMoved(QPointF global);

    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    Scheduler& m_scheduler;
    PanelListNavigator& m_navigator;
    VerticalListToolbarState m_toolbarState;
    VerticalListToolbarLayout m_layout;
    PanelRecentlyClosed m_closed;
    std::function<void(const QString&, bool)> m_switchMode;
    std::function<void(const QList<PanelListGroup>&)> m_saveOrder;
    std::function<void(bool)> m_exclusionHover;

    VerticalListToolbarButton* m_closedButton = nullptr;
    VerticalListToolbarButton* m_filterButton = nullptr;
    VerticalListPageDots* m_dots = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_centre = nullptr;
    QGraphicsOpacityEffect* m_closedFade = nullptr;
    QGraphicsOpacityEffect* m_filterFade = nullptr;
    QGraphicsOpacityEffect* m_centreFade = nullptr;
    QGraphicsOpacityEffect* m_trayFade = nullptr;
    Animator m_closedOpacity;
    Animator m_closedScale;
    Animator m_filterOpacity;
    Animator m_centreOpacity;
    Animator m_trayOpacity;
    Animator m_reorderProgress;

    class Tray;
    Tray* m_tray = nullptr;
    QScrollArea* m_trayScroll = nullptr;
    QWidget* m_trayRow = nullptr;
    QWidget* m_segmentRow = nullptr;
    VerticalListBarSegment* m_allSegment = nullptr;
    QList<VerticalListBarSegment*> m_segments; // in shown order
    QHash<QString, double> m_segmentFrom;      // x of each segment when a reorder started
    QString m_trayKey;
    bool m_watchesMenus = false;
    // Declared before the tray's widgets go (the destructor deletes them first).
    ReorderDragZone<QString> m_barZone;
    std::unique_ptr<ReorderIconDropZone> m_barDrop;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
};

} // namespace quaymark
