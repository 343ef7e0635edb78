#include "Support/Style/QuaymarkGlassEffectView.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace QuaymarkGlassMaterial {

QColor fill(Kind kind, const QuaymarkColorEnvironment& environment)
{
    QColor color;
    switch (kind) {
    case Kind::popover:
        color = environment.dark ? QColor(44, 44, 46) : QColor(246, 246, 248);
        color.setAlphaF(environment.dark ? 0.86f : 0.88f);
        break;
    case Kind::hudWindow:
        color = environment.dark ? QColor(36, 36, 38) : QColor(240, 240, 242);
        color.setAlphaF(environment.dark ? 0.90f : 0.92f);
        break;
    }
    return color;
}

QColor tone(const QuaymarkColorEnvironment& environment)
{
    QColor color;
    if (environment.dark)
        color.setRgbF(28 / 255.0f, 28 / 255.0f, 30 / 255.0f, 0.46f);
    else
        color.setRgbF(1.0f, 1.0f, 1.0f, 0.01f);
    return color;
}

QColor border(const QuaymarkColorEnvironment& environment)
{
    return environment.dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30);
}

void paint(QPainter& painter, const QRectF& rect, double cornerRadius, Kind kind, const QuaymarkColorEnvironment& environment)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min({cornerRadius, inner.width() / 2, inner.height() / 2});
    QPainterPath path;
    path.addRoundedRect(inner, radius, radius);
    painter.fillPath(path, fill(kind, environment));
    painter.fillPath(path, tone(environment));
    painter.setPen(QPen(border(environment), 1.0));
    painter.drawPath(path);
    painter.restore();
}

} // namespace QuaymarkGlassMaterial

namespace PanelSurfaceBackground {

void paint(QPainter& painter, const QPainterPath& shape, double opacity, const QuaymarkColorEnvironment& environment)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0, 1.0));
    painter.fillPath(shape, QuaymarkGlassMaterial::fill(QuaymarkGlassMaterial::Kind::popover, environment));
    painter.fillPath(shape, QuaymarkGlassMaterial::tone(environment));
    painter.restore();
}

} // namespace PanelSurfaceBackground

QuaymarkGlassEffectView::QuaymarkGlassEffectView(QWidget* content, double cornerRadius, QWidget* parent,
                                                 QuaymarkGlassMaterial::Kind kind)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_kind(kind), m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) {
        content->setAutoFillBackground(false);
        content->setAttribute(Qt::WA_TranslucentBackground);
        layout->addWidget(content);
    }
    QuaymarkThemeBinding::repaintOnChange(this);
}

void QuaymarkGlassEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuaymarkGlassMaterial::paint(painter, rect(), m_cornerRadius, m_kind, QuaymarkAppearance::shared().environment());
}

void QuaymarkGlassEffectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Content that paints its own background stays inside the rounded corners.
    if (m_content) {
        QPainterPath path;
        const double radius = std::min({m_cornerRadius, width() / 2.0, height() / 2.0});
        path.addRoundedRect(QRectF(m_content->rect()), radius, radius);
        m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

QuaymarkPopupSurface::QuaymarkPopupSurface(QWidget* content, QWidget* parent)
    : QuaymarkGlassEffectView(content, kCornerRadius, parent, QuaymarkGlassMaterial::Kind::hudWindow)
{
    QuaymarkThemeTint::attach(this);
}

} // namespace quaymark
