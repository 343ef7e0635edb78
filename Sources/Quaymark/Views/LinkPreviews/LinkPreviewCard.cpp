#include "Views/LinkPreviews/LinkPreviewCard.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace quaymark {

LinkPreviewCard::LinkPreviewCard(Target target, double width, bool showsCaption, Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_target(std::move(target))
    , m_width(width)
    , m_showsCaption(showsCaption)
    , m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("linkPreviewCard"));
    setAttribute(Qt::WA_Hover);
    setFixedSize(int(std::round(width)), int(showsCaption ? captionedHeight : previewHeight));
    const QString path = m_target.url.isLocalFile() ? m_target.url.toLocalFile() : m_target.url.toString();
    setToolTip(path);
    setAccessibleName(displayName(m_target.url));
    if (m_showsCaption) {
        m_caption = new PreviewCardCaption(displayName(m_target.url), width, m_environment.panelFontSize, this);
        m_caption->move(0, int(previewHeight));
    }
    if (m_environment.icon)
        m_icon = m_environment.icon(path);
    // An application shows its icon only; a file asks for its thumbnail once, at the well's size.
    if (m_target.kind == Target::Kind::file && m_environment.thumbnail) {
        const qreal scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2.0;
        const QSize pixels(int(std::round(width * scale)), int(std::round(previewHeight * scale)));
        m_environment.thumbnail(m_target.url, pixels, this, [weak = QPointer<LinkPreviewCard>(this)](QImage image) {
            if (!weak || image.isNull())
                return;
            weak->m_thumbnail = std::move(image);
            weak->update();
        });
    }
}

QString LinkPreviewCard::displayName(const QUrl& url)
{
    const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.fileName();
    return name.isEmpty() ? (url.isLocalFile() ? url.toLocalFile() : url.toString()) : name;
}

void LinkPreviewCard::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

void LinkPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF well(0, 0, m_width, previewHeight);
    QPainterPath shape;
    shape.addRoundedRect(well, cornerRadius, cornerRadius);
    painter.fillPath(shape, QuaymarkThemeColors::contentWell().resolve());
    painter.save();
    painter.setClipPath(shape);
    if (m_thumbnail) {
        // Scaled to fit inside the well less its padding.
        const QRectF area = well.adjusted(thumbnailPadding, thumbnailPadding, -thumbnailPadding, -thumbnailPadding);
        QSizeF size = QSizeF(m_thumbnail->size()) / m_thumbnail->devicePixelRatio();
        size.scale(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), *m_thumbnail);
    } else if (!m_icon.isNull()) {
        QSizeF size = QSizeF(m_icon.size());
        size.scale(QSizeF(iconSide, iconSide), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(well.center() - QPointF(size.width() / 2, size.height() / 2), size), m_icon);
    }
    painter.restore();
    // The inner border, in the primary colour at 12 %.
    QColor border = QuaymarkThemeColors::primaryText().resolve();
    border.setAlphaF(0.12f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(well.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

void LinkPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && activate) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LinkPreviewCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (onHoverChange)
        onHoverChange(true);
}

void LinkPreviewCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (onHoverChange)
        onHoverChange(false);
}

} // namespace quaymark
