#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/HorizontalAppHoverAction.hpp"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// A row of icon buttons for a hovered item's quick actions, on a rounded plate with a border and a
// shadow. A press runs `performAction` with the action when it is set, else the action's own
// closure; `onHover` hears the pointer enter and leave the plate's rounded rectangle (drawn or
// not). Main thread.
class HorizontalAppHoverActionsCard : public QWidget {
    Q_OBJECT
public:
    using PerformAction = std::function<void(const HorizontalAppHoverAction&)>;

    static constexpr double kCornerRadius = 7;
    static constexpr double kBorderWidth = 0.6;
    static constexpr double kShadowOpacity = 0.13;
    static constexpr double kShadowBlur = 5;
    static constexpr double kShadowOffsetY = 2;
    static constexpr double kGlyphFrame = 17;

    HorizontalAppHoverActionsCard(QList<HorizontalAppHoverAction> actions, double horizontalPadding, double verticalPadding,
                                  double actionSpacing, bool showsBackground, bool usesNativeSymbols,
                                  std::optional<PerformAction> performAction, std::function<void(bool)> onHover,
                                  QWidget* parent = nullptr);

    const QList<HorizontalAppHoverAction>& actions() const { return m_actions; }
    bool showsBackground() const { return m_showsBackground; }
    bool usesNativeSymbols() const { return m_usesNativeSymbols; }
    const std::optional<QString>& hoveredActionID() const { return m_hoveredActionID; }

    // Room kept around the plate for its shadow.
    static QMargins shadowMargins();
    // The plate (the padded row) in this widget; also the pointer-sensitive area.
    QRectF plateRect() const;
    // Button i's frame: 17 x 17, or the switch's own size.
    QRectF actionFrame(int index) const;
    int actionIndexAt(QPointF point) const;
    // Whether a point lies inside the plate's rounded rectangle.
    bool plateContains(QPointF point) const;

    // What button i is drawn with now, in the given appearance.
    QColor tint(int index, const QuaymarkColorEnvironment& environment) const;
    double opacity(int index) const;
    // The side of the square the broom is fitted into.
    static double clearGlyphSide(bool usesNativeSymbols) { return usesNativeSymbols ? 13 : 14; }
    // The switch's knob for a track frame: inset 2 points, against the trailing end when on.
    static QRectF vpnKnobFrame(const QRectF& track, bool isOn);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSizeF buttonSize(int index) const;
    QSizeF rowSize() const;
    void trackPointer(std::optional<QPointF> point);
    void press(int index);
    void paintAction(QPainter& painter, int index, const QuaymarkColorEnvironment& environment) const;

    QList<HorizontalAppHoverAction> m_actions;
    double m_horizontalPadding;
    double m_verticalPadding;
    double m_actionSpacing;
    bool m_showsBackground;
    bool m_usesNativeSymbols;
    std::optional<PerformAction> m_performAction;
    std::function<void(bool)> m_onHover;
    std::optional<QString> m_hoveredActionID;
    bool m_pointerInside = false;
    int m_pressedIndex = -1;
};

} // namespace quaymark
