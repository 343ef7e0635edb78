#include "Views/Finder/FinderDrawerMultiSelectionThumbnailStack.hpp"

#include "Services/Finder/FinderDrawerPreviewText.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace quaymark {

void finderDrawerThemeIconPicture(const FinderDrawerFileItem& item, QSize size, std::function<void(QImage)> deliver)
{
    const int side = std::max(16, std::min(size.width(), size.height()) * 2 / 3);
    QIcon icon;
    if (item.isDirectory) {
        icon = QIcon::fromTheme(QStringLiteral("folder"));
    } else {
        // By name only: no content is read on the main thread.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(item.url.toLocalFile(), QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
    QImage image;
    if (!icon.isNull())
        image = icon.pixmap(side, side).toImage();
    if (image.isNull())
        image = QuaymarkIcons::pixmap(item.isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"), side,
                                      QuaymarkThemeColors::secondaryText().resolve())
                    .toImage();
    deliver(image);
}

FinderDrawerMultiSelectionThumbnailStack::FinderDrawerMultiSelectionThumbnailStack(const QList<FinderDrawerPreviewItem>& items,
                                                                                   QSize stackSize, QSize thumbnailSize,
                                                                                   const FinderDrawerPreviewPictureProvider& pictures,
                                                                                   QWidget* parent)
    : QWidget(parent), m_stackSize(stackSize), m_thumbnailSize(thumbnailSize)
{
    setObjectName(QStringLiteral("finderPreviewThumbnailStack"));
    setFixedSize(stackSize);
    const qsizetype count = std::min<qsizetype>(items.size(), kMaximumCards);
    m_cards.resize(count);
    QPointer<FinderDrawerMultiSelectionThumbnailStack> self(this);
    for (qsizetype i = 0; i < count; ++i) {
        const auto deliver = [self, i](QImage image) {
            if (!self || i >= self->m_cards.size())
                return;
            self->m_cards[i] = std::move(image);
            self->update();
        };
        if (pictures)
            pictures(FinderDrawerPreviewText::fileItem(items.at(i)), thumbnailSize, deliver);
        else
            finderDrawerThemeIconPicture(FinderDrawerPreviewText::fileItem(items.at(i)), thumbnailSize, deliver);
    }
}

void FinderDrawerMultiSelectionThumbnailStack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The back cards turn a little to either side; the first card lies on top, straight.
    static constexpr double angles[kMaximumCards] = {0, -5, 5};
    static constexpr double shifts[kMaximumCards] = {0, -10, 10};
    const QColor card = QuaymarkThemeColors::cardBackground().resolve();
    const QColor outline = QuaymarkSystemColors::label().opacity(0.08).resolve();
    for (qsizetype i = m_cards.size() - 1; i >= 0; --i) {
        painter.save();
        painter.translate(centre + QPointF(shifts[i], 0));
        painter.rotate(angles[i]);
        const QRectF frame(-m_thumbnailSize.width() / 2.0, -m_thumbnailSize.height() / 2.0, m_thumbnailSize.width(),
                           m_thumbnailSize.height());
        QPainterPath shape;
        shape.addRoundedRect(frame, 10, 10);
        painter.fillPath(shape, card);
        const QImage& image = m_cards.at(i);
        if (!image.isNull()) {
            painter.setClipPath(shape);
            const QSizeF fitted = QSizeF(image.size() / image.devicePixelRatio()).scaled(frame.size(), Qt::KeepAspectRatio);
            const QSizeF shown = fitted.width() > image.width() / image.devicePixelRatio() && image.width() < 128
                ? QSizeF(image.size() / image.devicePixelRatio())
                : fitted;
            painter.drawImage(QRectF(frame.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
            painter.setClipping(false);
        }
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
        painter.restore();
    }
}

} // namespace quaymark
