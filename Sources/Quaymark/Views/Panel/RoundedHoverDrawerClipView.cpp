#include "Views/Panel/RoundedHoverDrawerClipView.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace quaymark {

RoundedHoverDrawerClipView::RoundedHoverDrawerClipView(double cornerRadius, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void RoundedHoverDrawerClipView::setHostedView(QWidget* view)
{
    delete m_hosted;
    m_hosted = view;
    if (view)
        HoverDrawerViews::addPinnedSubview(this, view);
}

void RoundedHoverDrawerClipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    // Opaque: without a blur behind it, a translucent body lets the windows behind show through
    // its tiles and text wherever a compositing manager blends it.
    QColor fill = QuaymarkThemeColors::windowBackground().resolve();
    fill.setAlpha(255);
    painter.fillPath(path, fill);
    painter.setPen(QPen(QuaymarkSystemColors::separator().resolve(), 1));
    painter.drawPath(path);
}

void RoundedHoverDrawerClipView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The hosted view's own painting stays inside the rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

namespace HoverDrawerViews {

void addPinnedSubview(QWidget* receiver, QWidget* subview)
{
    auto* layout = receiver->layout();
    if (!layout) {
        layout = new QVBoxLayout(receiver);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(subview);
}

bool isInsideTextInput(const QWidget* view)
{
    for (const QWidget* v = view; v; v = v->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(v) || qobject_cast<const QTextEdit*>(v) || qobject_cast<const QPlainTextEdit*>(v)
            || qobject_cast<const QAbstractSpinBox*>(v))
            return true;
        if (v->isWindow())
            break;
    }
    return false;
}

} // namespace HoverDrawerViews

} // namespace quaymark
