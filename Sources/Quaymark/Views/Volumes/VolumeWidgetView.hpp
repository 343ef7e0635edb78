#pragma once

#include "Foundation/Animator.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Views/DockTiles/DockUtilityHitView.hpp"
#include "Views/Volumes/VolumeCardMaker.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace quaymark {

class AppState;
class PanelCardStackBackLayers;

// What the widget derives from the volumes and the panel: the stack order, how many back layers
// peek out and the widths and height of the cards. Points.
struct VolumeWidgetLayout {
    QList<MountedVolumeInfo> ordered;
    int peekCount = 0;     // negative for an empty list
    double peekWidth = 0;  // 0, 7 or 14
    double cardWidth = 0;  // the panel's card width
    double frontWidth = 0; // the card width less the peek width
    double cardHeight = 0; // of a card as wide as the front card

    static VolumeWidgetLayout make(QList<MountedVolumeInfo> ordered, double panelCardWidth, double panelFontSize,
                                   double stackPeek, int maximumPeekLayers);
};

// The main panel's volume stack: the front card shows the first volume in stack order, up to two
// back layers peek out to its right, and one stack hover target stands twice, over the layers'
// strip (reaching into the panel's trailing padding) and over the front card's stack mark. While
// the panel shows its running applications a hover there opens the volumes drawer beside the
// panel; otherwise a hover of 0.25 s fans the stack out in place into a list of every card, which
// folds back 0.15 s after the pointer left it. The widget's width includes the 10-point trailing
// margin the strip reaches into. Main thread.
class VolumeWidgetView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double stackPeek = 7;
    static constexpr double panelTrailingMargin = 10;
    static constexpr int maximumPeekLayers = 2;
    static constexpr Duration fanDelay{250};
    static constexpr Duration foldDelay{150};
    static constexpr double fadeSeconds = 0.2;
    static constexpr double fanSpacing = 8;
    static constexpr double fanPadding = 6;
    static constexpr double fanCornerRadius = 22;

    // How a hover of the stack reaches the window-preview drawer: the pseudo application, whether
    // the pointer is inside, the target's screen frame (AppKit coordinates) and the presentation.
    using HoverWindowPreview = std::function<void(const RunningAppInfo& app, bool isHovering, const QRectF& iconFrame,
                                                  const HorizontalAppHoverPresentation& presentation)>;

    VolumeWidgetView(AppState& state, VolumeCardMaker cards, Scheduler& scheduler, QWidget* parent = nullptr);
    ~VolumeWidgetView() override;

    void setHoverWindowPreview(HoverWindowPreview hover) { m_hoverWindowPreview = std::move(hover); }

    const VolumeWidgetLayout& currentLayout() const { return m_layout; }
    // Drawer mode while the panel shows its running applications; fan mode otherwise.
    bool isDrawerMode() const;
    bool isFanned() const { return m_isFanned; }
    bool hasPendingFanChange() const { return m_fanTask.isPending(); }

    QWidget* frontCard() const { return m_front; }
    PanelCardStackBackLayers* backLayers() const { return m_backLayers; }
    DockUtilityHitView* hoverStrip() const { return m_strip; }
    // The target laid over the front card's stack mark; none with a single volume.
    DockUtilityHitView* stackMarkTarget() const { return m_markTarget; }
    // The fanned list while it shows (also while it fades out).
    QWidget* fannedList() const;
    QList<QWidget*> fannedCards() const { return m_fanCards; }
    // Where the fanned cards stand, in the coordinates of the fanned list's parent.
    QRect fannedCardsFrame() const;
    double stackOpacity() const;
    double fannedOpacity() const;
    // The picture of the front card a change of the stack order replaced, while it fades out.
    QWidget* outgoingFront() const { return m_outgoing; }

protected:
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    class FannedList;

    void rebuild();
    void rebuildFannedCards();
    void placeFannedList();
    DockUtilityHitView* makeHoverTarget(QWidget* parent);
    void stackHoverChanged(bool hovering, const QRectF& screenFrame);
    void updateFan(bool isHovering);
    void setFanned(bool fanned, bool animated);
    void applyFade(double progress);
    void fadeOutReplacedFront(const QPixmap& picture, const QRect& frame);
    double panelFontSize() const;

    AppState& m_state;
    VolumeCardMaker m_maker;
    Scheduler& m_scheduler;
    HoverWindowPreview m_hoverWindowPreview;
    VolumeWidgetLayout m_layout;
    bool m_isFanned = false;
    ScheduledTask m_fanTask;
    Animator m_fade;
    double m_fadeProgress = 0;

    QWidget* m_stack = nullptr;
    QGraphicsOpacityEffect* m_stackOpacity = nullptr;
    PanelCardStackBackLayers* m_backLayers = nullptr;
    QWidget* m_front = nullptr;
    QString m_frontID;
    double m_frontBuiltWidth = -1;
    bool m_frontHasTarget = false;
    QPointer<DockUtilityHitView> m_markTarget; // a child of the front card's stack mark
    DockUtilityHitView* m_strip = nullptr;
    QPointer<FannedList> m_fan;
    QList<QWidget*> m_fanCards;
    Animator m_reorderFade;
    QPointer<QWidget> m_outgoing;
    QStringList m_fanIDs;
};

} // namespace quaymark
