#pragma once

#include "Foundation/Scheduler.hpp"
#include "Views/HorizontalAppHoverAction.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"

#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace quaymark {

// The floating window that shows a hovered tile's quick actions above the tile. It opens when a
// tile is entered and has actions, and closes a moment after the pointer has left both the tile and
// the card, or once an action ran. Main thread.
class HorizontalAppHoverCardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration kCloseDelay{250};
    static constexpr double kGap = 4; // between the tile and the card
    static constexpr double kHorizontalPadding = 8;
    static constexpr double kVerticalPadding = 6;
    static constexpr double kActionSpacing = 10;

    explicit HorizontalAppHoverCardWindow(Scheduler& scheduler, QWidget* parent = nullptr);
    ~HorizontalAppHoverCardWindow() override;

    // A tile's hover changed; `tileFrame` in Qt's global coordinates.
    void tileHoverChanged(bool isHovering, const HorizontalAppHoverPresentation& presentation, const QRectF& tileFrame);
    HorizontalAppHoverActionsCard* card() const { return m_card; }
    const std::optional<QString>& title() const { return m_title; }
    // Where the card goes for a tile: centred above it, or below when the screen has no room.
    static QPoint placement(const QRectF& tileFrame, const QSize& cardSize, const QRect& screenArea);
    // Closes now.
    void dismiss();

private:
    void scheduleClose();

    Scheduler& m_scheduler;
    QPointer<HorizontalAppHoverActionsCard> m_card;
    std::optional<QString> m_title;
    bool m_tileHovered = false;
    bool m_cardHovered = false;
    ScheduledTask m_close;
};

} // namespace quaymark
