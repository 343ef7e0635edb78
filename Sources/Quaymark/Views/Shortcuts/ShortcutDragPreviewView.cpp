#include "Views/Shortcuts/ShortcutDragPreviewView.hpp"

#include "Support/Apps/AppIconView.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Shortcuts/ShortcutDefaultLetterIconView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

ShortcutDragPreviewView::ShortcutDragPreviewView(ShortcutDragPreview preview, QWidget* parent)
    : QWidget(parent)
    , m_preview(std::move(preview))
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_preview.titleFont)
        setFont(*m_preview.titleFont);
    setFixedSize(sizeHint());
}

ShortcutDragPreviewView::Icon ShortcutDragPreviewView::iconKind(const ShortcutDragPreview& preview)
{
    if (preview.image && !preview.image->isNull())
        return Icon::image;
    if (preview.defaultTitle)
        return Icon::letter;
    return Icon::symbol;
}

QString ShortcutDragPreviewView::symbol(const ShortcutDragPreview& preview)
{
    return preview.symbolName && !preview.symbolName->isEmpty() ? *preview.symbolName : kFallbackSymbol;
}

QRectF ShortcutDragPreviewView::iconFrame() const
{
    return {0, 0, m_preview.iconSize, m_preview.iconSize};
}

std::optional<QRectF> ShortcutDragPreviewView::titleFrame() const
{
    if (!m_preview.showsTitle)
        return std::nullopt;
    const QFontMetricsF metrics(font());
    return QRectF(0, m_preview.iconSize + kSpacing, m_preview.iconSize, metrics.height());
}

QSize ShortcutDragPreviewView::sizeHint() const
{
    return {std::max(1, int(std::ceil(m_preview.iconSize))), std::max(1, int(std::ceil(m_preview.itemHeight)))};
}

QPixmap ShortcutDragPreviewView::render(const ShortcutDragPreview& preview, qreal devicePixelRatio)
{
    const ShortcutDragPreviewView view(preview);
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(view.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    view.paintInto(painter);
    return pixmap;
}

void ShortcutDragPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintInto(painter);
}

void ShortcutDragPreviewView::paintInto(QPainter& painter) const
{
    const QColor foreground = QuaymarkSystemColors::label().resolve();
    const QRectF icon = iconFrame();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (iconKind(m_preview)) {
    case Icon::image: {
        QPainterPath clip;
        clip.addRoundedRect(icon, m_preview.iconCornerRadius, m_preview.iconCornerRadius);
        painter.setClipPath(clip);
        AppIconPainter::paintIcon(painter, icon, m_preview.image, m_preview.iconVisibleScale);
        painter.setClipping(false);
        break;
    }
    case Icon::letter:
        ShortcutDefaultLetterIconView::paint(painter, icon, *m_preview.defaultTitle, foreground);
        break;
    case Icon::symbol: {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // A name the line-icon set lacks leaves the square empty.
        if (const auto image = QuaymarkIcons::tintedImage(symbol(m_preview), m_preview.iconSize, foreground, ratio))
            painter.drawImage(icon, *image);
        break;
    }
    }
    if (const auto frame = titleFrame()) {
        painter.setFont(font());
        painter.setPen(foreground);
        const QString line = QFontMetricsF(font()).elidedText(m_preview.title, Qt::ElideRight, frame->width());
        painter.drawText(*frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    }
    painter.restore();
}

} // namespace quaymark
