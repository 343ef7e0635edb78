#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quaymark {

// The look of the drawers' small icon and text buttons: a faint highlight shape over the button
// while the pointer is on it, a stronger one while pressed, and optional label colours.
struct DrawerHoverButtonStyle {
    // The highlight laid over the label, for the button's bounds; empty draws none.
    std::function<QPainterPath(const QRectF&)> shape;
    std::optional<QColor> color;      // the label's colour; none keeps the label's own
    std::optional<QColor> hoverColor; // while highlighted; used only together with `color`

    struct Appearance {
        std::optional<QColor> foreground; // none: the label keeps its own colour
        double highlightOpacity;          // of the primary colour in the shape
        double labelOpacity;
        bool operator==(const Appearance&) const = default;
    };
    // Active = hovered and enabled; a disabled button never highlights.
    Appearance appearance(bool hovered, bool pressed, bool enabled) const;

    static std::function<QPainterPath(const QRectF&)> roundedRectangle(double radius);
    static std::function<QPainterPath(const QRectF&)> capsule();
    static std::function<QPainterPath(const QRectF&)> circle();
};

// A drawer button drawn with DrawerHoverButtonStyle; its label is a line icon or a text (or both).
class DrawerHoverButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit DrawerHoverButton(DrawerHoverButtonStyle style, QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName, double pointSize);
    const DrawerHoverButtonStyle& style() const { return m_style; }
    void setStyle(DrawerHoverButtonStyle style);
    bool isHovered() const { return m_hovered; }
    DrawerHoverButtonStyle::Appearance appearance() const;
    // The highlight's opacity as drawn now (it eases over 0.14 s when motion is allowed).
    double drawnHighlightOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setActiveAnimated(bool wasActive);

    DrawerHoverButtonStyle m_style;
    QString m_symbol;
    double m_symbolSize = 14;
    bool m_hovered = false;
    double m_activeProgress = 0;
    QVariantAnimation* m_animation;
};

} // namespace quaymark
