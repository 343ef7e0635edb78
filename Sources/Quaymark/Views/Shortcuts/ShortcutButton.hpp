#pragma once

#include "Models/RunningAppsList/RunningStatusLightState.hpp"

#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quaymark {

class DockHoverTargetView;
class DockHoverTracker;

// One shortcut tile: its icon in an s x s cell, dimmed when blank, shrunk while pressed, hidden
// while dragged, magnified while hovered, with the running light under it while its target is
// open. The widget stands a little larger than its cell so the light and the magnified icon are
// not cut off; only the cell takes the mouse. It reports presses, clicks, drags, context clicks
// and the hover; what they do is its owner's.
class ShortcutButton final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QImage image;            // the icon; a template image is tinted with the text colour
        bool isTemplate = false;
        double iconSize = 28;
        double cornerRadius = 6.16;
        bool blank = false;
        bool open = false;
        bool pressed = false;
        bool dragged = false;
        double shakeProgress = 0; // the refused-drag shake
        RunningStatusLightState light = RunningStatusLightState::dot();
        bool operator==(const Look&) const = default;
    };

    static constexpr double kMagnifiedScale = 1.14;
    static constexpr double kPressedScale = 0.96;
    static constexpr double kBlankOpacity = 0.45;
    static constexpr int kDragDistance = 3;

    explicit ShortcutButton(const QUuid& id, QWidget* parent = nullptr);
    ~ShortcutButton() override;

    const QUuid& shortcutID() const { return m_id; }
    const Look& look() const { return m_look; }
    void setLook(Look look);
    // Places the button over a cell of its parent (the cell's size is the icon size).
    void setCell(const QRect& cell);
    QRect cell() const { return m_cell; }
    // The room kept around the cell.
    static int margin(double iconSize);
    // The icon's frame in this widget, unscaled.
    QRectF iconFrame() const;
    // The cell's frame in global coordinates.
    QRectF globalCellFrame() const;

    // Magnified (1.14) or not; animated over 0.22 s when `animated`.
    void setMagnified(bool magnified, bool animated);
    double displayedScale() const;
    // The dock hover decides the hover when a tracker is given; else the pointer's enter and leave.
    void followDockHover(DockHoverTracker* tracker);
    // Drawn as a refusal shakes: sin(progress x 6 pi) x 4 points to the side.
    static double shakeOffset(double progress);

Q_SIGNALS:
    void pressChanged(bool pressed);
    void clicked();
    void dragBegan(const QPoint& globalPosition);
    void dragMoved(const QPoint& globalPosition);
    void dragEnded(const QPoint& globalPosition);
    void contextMenuRequested(const QPoint& globalPosition);
    void hoverChanged(bool hovering, const QRectF& globalFrame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool cellContains(const QPointF& point) const;
    void reportHover(bool hovering);

    QUuid m_id;
    QWidget* m_frameReader = nullptr;
    Look m_look;
    QRect m_cell;
    std::optional<QPoint> m_pressPoint;
    bool m_dragging = false;
    bool m_hovering = false;
    bool m_magnified = false;
    double m_magnifiedFrom = 1;
    QVariantAnimation* m_magnification = nullptr;
    DockHoverTargetView* m_hoverTarget = nullptr;
};

} // namespace quaymark
