#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Permissions/PermissionPreviewGuideLabel.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quaymark {

namespace M = PreviewFallbackCardMetrics;

namespace {

QColor fallbackCardsAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A template image drawn in `color`.
QImage fallbackCardsTinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return image;
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

QRectF fallbackCardsFitted(QSizeF size, const QRectF& box)
{
    if (size.isEmpty())
        return box;
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

} // namespace

// MARK: Placeholder

PreviewPlaceholderCard::PreviewPlaceholderCard(QString title, std::optional<QString> systemImage, double panelFontSize,
                                               QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_systemImage(std::move(systemImage))
    , m_panelFontSize(panelFontSize)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(M::tileHeight));
    setMinimumWidth(int(M::tileWidth));
    setAccessibleName(m_title);
}

double PreviewPlaceholderCard::textFontSize(double panelFontSize)
{
    return std::max(panelFontSize - 1, 9.0);
}

double PreviewPlaceholderCard::textWidthLimit()
{
    return M::tileWidth - 2 * M::rowInset - M::iconBox - M::itemSpacing;
}

QSize PreviewPlaceholderCard::sizeHint() const
{
    return QSize(int(M::tileWidth), int(M::tileHeight));
}

QRectF PreviewPlaceholderCard::tileRect() const
{
    return QRectF(0, 0, M::tileWidth, M::tileHeight);
}

QFont PreviewPlaceholderCard::textFont() const
{
    return QuaymarkFont::system(textFontSize(m_panelFontSize), QFont::DemiBold);
}

QRectF PreviewPlaceholderCard::textRect() const
{
    const QFontMetricsF metrics(textFont());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, textWidthLimit(), M::tileHeight),
                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_title);
    const double textWidth = std::min(bounds.width(), textWidthLimit());
    const double textHeight = std::min(bounds.height(), M::tileHeight);
    // The icon, the spacing and the text make one row centred in the tile.
    const double rowWidth = M::iconBox + M::itemSpacing + textWidth;
    const QRectF tile = tileRect();
    const double left = tile.left() + std::max(M::rowInset, (tile.width() - rowWidth) / 2);
    return QRectF(left + M::iconBox + M::itemSpacing, tile.center().y() - textHeight / 2, textWidth, textHeight);
}

QImage PreviewPlaceholderCard::iconImage() const
{
    if (m_systemImage)
        return QuaymarkIcons::image(*m_systemImage, 12).value_or(QImage());
    return PermissionClosedEyeImage::image();
}

void PreviewPlaceholderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fallbackCardsAlpha(QuaymarkThemeColors::primaryText().resolve(), 0.06));
    painter.drawRoundedRect(tileRect(), M::cornerRadius, M::cornerRadius);

    const QColor secondary = QuaymarkThemeColors::secondaryText().resolve();
    const QRectF text = textRect();
    const QRectF iconBox(text.left() - M::itemSpacing - M::iconBox, tileRect().center().y() - M::iconBox / 2, M::iconBox,
                         M::iconBox);
    const QImage icon = iconImage();
    if (!icon.isNull()) {
        // A named icon keeps its 12 points; the closed eye fits a 14 x 14 box.
        const double side = m_systemImage ? 12 : 14;
        const QRectF target = fallbackCardsFitted(QSizeF(icon.size()) / icon.devicePixelRatio(),
                                                  QRectF(iconBox.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        painter.drawImage(target, fallbackCardsTinted(icon, secondary));
    }
    painter.setFont(textFont());
    painter.setPen(secondary);
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

// MARK: Permission

PermissionPreviewCard::PermissionPreviewCard(QString title, double panelFontSize, std::function<void()> action,
                                             QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(M::tileHeight));
    setMinimumWidth(int(M::tileWidth));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    m_label = new PreviewPlaceholderCard(std::move(title), std::nullopt, panelFontSize, this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_label->title());
}

QSize PermissionPreviewCard::sizeHint() const
{
    return m_label->sizeHint();
}

void PermissionPreviewCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_label->setGeometry(rect());
}

void PermissionPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        if (m_action)
            m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// MARK: Empty icon

PreviewEmptyIconCard::PreviewEmptyIconCard(std::optional<QIcon> icon, QString fallbackSystemImage,
                                           std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_fallbackSystemImage(std::move(fallbackSystemImage))
    , m_action(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(M::tileHeight));
    setMinimumWidth(int(M::tileWidth));
    setMouseTracking(true);
}

QSize PreviewEmptyIconCard::sizeHint() const
{
    return QSize(int(M::tileWidth), int(M::tileHeight));
}

QRectF PreviewEmptyIconCard::tileRect() const
{
    return QRectF(0, 0, M::tileWidth, M::tileHeight);
}

bool PreviewEmptyIconCard::tileContains(QPointF point) const
{
    QPainterPath shape;
    shape.addRoundedRect(tileRect(), M::cornerRadius, M::cornerRadius);
    return shape.contains(point);
}

void PreviewEmptyIconCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void PreviewEmptyIconCard::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(tileContains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void PreviewEmptyIconCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PreviewEmptyIconCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && tileContains(event->position())) {
        event->accept();
        if (m_action)
            m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PreviewEmptyIconCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = tileRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fallbackCardsAlpha(QuaymarkThemeColors::primaryText().resolve(), fillOpacity()));
    painter.drawRoundedRect(tile, M::cornerRadius, M::cornerRadius);

    const QRectF box(tile.center() - QPointF(M::emptyIconBox / 2, M::emptyIconBox / 2), QSizeF(M::emptyIconBox, M::emptyIconBox));
    painter.setOpacity(iconOpacity());
    if (!showsFallbackImage()) {
        const qreal ratio = devicePixelRatioF();
        const QPixmap pixmap = m_icon->pixmap(QSize(int(M::emptyIconBox), int(M::emptyIconBox)), ratio);
        painter.drawPixmap(fallbackCardsFitted(QSizeF(pixmap.size()) / pixmap.devicePixelRatio(), box), pixmap,
                           QRectF(pixmap.rect()));
        return;
    }
    const QImage symbol = QuaymarkIcons::image(m_fallbackSystemImage, M::emptyIconBox - 12).value_or(QImage());
    if (!symbol.isNull())
        painter.drawImage(fallbackCardsFitted(QSizeF(symbol.size()), box.adjusted(6, 6, -6, -6)),
                          fallbackCardsTinted(symbol, QuaymarkThemeColors::secondaryText().resolve()));
}

} // namespace quaymark
