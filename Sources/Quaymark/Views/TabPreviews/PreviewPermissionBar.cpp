#include "Views/TabPreviews/PreviewPermissionBar.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quaymark {

namespace {
// Room kept free at both ends of the bar.
constexpr double barSideInset = 12;
} // namespace

PreviewPermissionBar::PreviewPermissionBar(QString title, double panelFontSize, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_action(std::move(action))
{
    setObjectName(QStringLiteral("previewPermissionBar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(barHeight));
    setContent(title, panelFontSize);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void PreviewPermissionBar::setContent(const QString& title, double panelFontSize)
{
    m_panelFontSize = panelFontSize;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

QFont PreviewPermissionBar::titleFont() const
{
    return QuaymarkFont::system(titleFontSize(m_panelFontSize), QFont::Medium);
}

QColor PreviewPermissionBar::inkColor() const
{
    return (m_hovered ? QuaymarkSystemColors::label() : QuaymarkSystemColors::secondaryLabel()).resolve();
}

QRectF PreviewPermissionBar::titleRect() const
{
    const QFontMetricsF metrics(titleFont());
    const double room = std::max(0.0, width() - 2 * barSideInset - glyphSide - spacing);
    const double textWidth = std::min(room, metrics.horizontalAdvance(text()));
    const double rowWidth = glyphSide + spacing + textWidth;
    const double left = std::max(barSideInset, (width() - rowWidth) / 2);
    return QRectF(left + glyphSide + spacing, 0, textWidth, barHeight);
}

QString PreviewPermissionBar::shownTitle() const
{
    return QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRect().width() + 0.5);
}

QSize PreviewPermissionBar::sizeHint() const
{
    const double width = 2 * barSideInset + glyphSide + spacing + QFontMetricsF(titleFont()).horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(barHeight));
}

QSize PreviewPermissionBar::minimumSizeHint() const
{
    return QSize(int(2 * barSideInset + glyphSide), int(barHeight));
}

void PreviewPermissionBar::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PreviewPermissionBar::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PreviewPermissionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QuaymarkSystemColors::label().resolve();
    fill.setAlphaF(float(fill.alphaF() * fillOpacity()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    const QColor ink = inkColor();
    const QRectF title = titleRect();
    const QPixmap eye = previewIconOrBlank(QStringLiteral("eye-off"), int(glyphSide), ink, devicePixelRatioF());
    const QSizeF eyeSize = eye.size() / eye.devicePixelRatio();
    painter.drawPixmap(QPointF(title.left() - spacing - glyphSide + (glyphSide - eyeSize.width()) / 2,
                               (barHeight - eyeSize.height()) / 2),
                       eye);
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(title.adjusted(0, 0, 0.5, 0), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}

} // namespace quaymark
