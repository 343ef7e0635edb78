#pragma once

#include "Support/Panel/DrawerHoverButton.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// A drawer button on a filled shape: the shape painted in a theme colour behind a
// DrawerHoverButton that covers the whole shape, so the filled rectangle is the hit area. The
// owner sets the size. Shows dimmed while disabled. Never takes keyboard focus.
class DrawerFilledButton final : public QWidget {
    Q_OBJECT
public:
    using Shape = std::function<QPainterPath(const QRectF&)>;
    static constexpr double kDisabledOpacity = 0.45;

    DrawerFilledButton(DrawerHoverButtonStyle style, QuaymarkThemeColor fill, Shape fillShape, QWidget* parent = nullptr);

    DrawerHoverButton* button() const { return m_button; }
    // The label's own colour (a style without colours draws in it); resolved at each paint.
    void setLabelColor(QuaymarkThemeColor color);
    QColor fillColor() const { return m_fill.resolve(); }
    QPainterPath fillPath() const;
    // The desktop's red of destructive actions, in its light and dark forms.
    static const QuaymarkThemeColor& systemRed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyLabelColor();

    DrawerHoverButton* m_button;
    QuaymarkThemeColor m_fill;
    Shape m_fillShape;
    std::optional<QuaymarkThemeColor> m_labelColor;
};

} // namespace quaymark
