#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quaymark {

// The translucent surfaces drawn behind the main panel, the drawers and the small popups. Qt has
// no system material, so each is a close approximation: a translucent fill, a tone layer and a
// hairline border, clipped to a rounded rectangle.
namespace QuaymarkGlassMaterial {

enum class Kind {
    popover, // panel and drawers
    hudWindow, // small popups
};

QColor fill(Kind kind, const QuaymarkColorEnvironment& environment);
// The tint between the material and the content: dark sRGB 28, 28, 30 at 0.46, light white at 0.01.
QColor tone(const QuaymarkColorEnvironment& environment);
QColor border(const QuaymarkColorEnvironment& environment);

// Paints the surface into `rect` with continuous-looking rounded corners.
void paint(QPainter& painter, const QRectF& rect, double cornerRadius, Kind kind, const QuaymarkColorEnvironment& environment);

} // namespace QuaymarkGlassMaterial

// The frosted surface the panel's small floating elements (the new-item button and its fan, the
// player card) draw behind their content: the popover material with its tone above it, filled
// into their own shape at `opacity`. Painted anew in each appearance.
namespace PanelSurfaceBackground {

void paint(QPainter& painter, const QPainterPath& shape, double opacity, const QuaymarkColorEnvironment& environment);

} // namespace PanelSurfaceBackground

// Wraps a content widget in a glass surface with rounded corners. The content fills the surface and
// keeps a transparent background; the surface re-tints itself when the appearance changes. In a
// top-level window the window gets a translucent background.
class QuaymarkGlassEffectView : public QWidget {
    Q_OBJECT
public:
    QuaymarkGlassEffectView(QWidget* content, double cornerRadius, QWidget* parent = nullptr,
                            QuaymarkGlassMaterial::Kind kind = QuaymarkGlassMaterial::Kind::popover);

    double surfaceCornerRadius() const { return m_cornerRadius; }
    QWidget* contentView() const { return m_content; }
    QuaymarkGlassMaterial::Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_cornerRadius;
    QuaymarkGlassMaterial::Kind m_kind;
    QPointer<QWidget> m_content;
};

// The surface of the program's small borderless popups: the HUD material clipped to 22 points,
// with the dark-mode accent tint.
class QuaymarkPopupSurface : public QuaymarkGlassEffectView {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 22;

    explicit QuaymarkPopupSurface(QWidget* content, QWidget* parent = nullptr);
};

} // namespace quaymark
