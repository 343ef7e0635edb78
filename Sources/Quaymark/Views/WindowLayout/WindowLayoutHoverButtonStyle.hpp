#pragma once

#include "Views/WindowLayout/WindowLayoutColors.hpp"

#include <QAbstractButton>
#include <QRectF>

class QPainter;

namespace quaymark {

// The hover look of the assist's buttons: behind the label a rounded square of ink at 0.12 while
// the pointer is over it or it is pressed, nothing otherwise.
struct WindowLayoutHoverButtonStyle {
    static constexpr double kCornerRadius = 7;
    static constexpr double kHighlightOpacity = 0.12;

    WindowLayoutColors colors;

    // Paints the background of a button in `rect`.
    void paintBackground(QPainter& painter, const QRectF& rect, bool isHovered, bool isPressed) const;
};

// A button drawn in that style: its content is a layout of child widgets (the label), hovering is
// tracked by the button itself.
class WindowLayoutHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WindowLayoutHoverButton(WindowLayoutHoverButtonStyle style, QWidget* parent = nullptr);

    bool isHovered() const { return m_isHovered; }
    void setStyle(const WindowLayoutHoverButtonStyle& style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WindowLayoutHoverButtonStyle m_style;
    bool m_isHovered = false;
};

} // namespace quaymark
