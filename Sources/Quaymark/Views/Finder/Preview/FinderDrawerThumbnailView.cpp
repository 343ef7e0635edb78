#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"

#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quaymark {

namespace {

struct CardPose {
    double rotation;
    QPointF offset;
};
constexpr std::array<CardPose, FinderDrawerMultiSelectionThumbnailStack::kMaximumCards> kCardPoses{{
    {0, QPointF(0, 0)},
    {-7, QPointF(-18, -18)},
    {6, QPointF(20, 16)},
}};

// A soft shadow under a card, in layers growing outwards (a blur of the card's outline).
void paintCardShadow(QPainter& painter, const QRectF& rect)
{
    constexpr int kLayers = 6;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF shadow = rect.translated(0, FinderDrawerStackedThumbnailCard::kShadowOffsetY);
    for (int layer = kLayers; layer >= 1; --layer) {
        const double spread = FinderDrawerStackedThumbnailCard::kShadowBlur * layer / kLayers;
        QColor color(0, 0, 0);
        color.setAlphaF(FinderDrawerStackedThumbnailCard::kShadowOpacity / kLayers);
        painter.setBrush(color);
        painter.drawRoundedRect(shadow.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                FinderDrawerThumbnailView::kCornerRadius + spread / 2,
                                FinderDrawerThumbnailView::kCornerRadius + spread / 2);
    }
    painter.restore();
}

} // namespace

void paintFinderDrawerThumbnail(QPainter& painter, const QImage& image, const QRectF& bounds, bool showsFrame,
                                Qt::LayoutDirection direction)
{
    if (image.isNull())
        return;
    const QRectF picture = FinderDrawerThumbnailView::pictureRect(QSizeF(image.deviceIndependentSize()), bounds, direction);
    if (picture.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(picture, FinderDrawerThumbnailView::kCornerRadius, FinderDrawerThumbnailView::kCornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(picture, image);
    painter.setClipping(false);
    if (showsFrame) {
        QColor stroke = QuaymarkSystemColors::label().resolve();
        stroke.setAlphaF(stroke.alphaF() * FinderDrawerThumbnailView::kFrameOpacity);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }
    painter.restore();
}

FinderDrawerThumbnailView::FinderDrawerThumbnailView(QUrl url, bool showsFrame, QWidget* parent,
                                                     FinderDrawerThumbnailLoader::Dependencies dependencies)
    : QWidget(parent), m_url(std::move(url)), m_showsFrame(showsFrame), m_loader(new FinderDrawerThumbnailLoader(dependencies, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_loader, &FinderDrawerThumbnailLoader::imageChanged, this, qOverload<>(&QWidget::update));
}

void FinderDrawerThumbnailView::setUrl(const QUrl& url)
{
    const bool pathChanged = url.path() != m_url.path();
    m_url = url;
    if (pathChanged && isVisible())
        m_loader->load(m_url);
}

void FinderDrawerThumbnailView::setPreferredSize(QSize size)
{
    m_preferredSize = size;
    updateGeometry();
}

QRectF FinderDrawerThumbnailView::pictureRect(const QSizeF& imageSize, const QRectF& bounds, Qt::LayoutDirection direction)
{
    if (imageSize.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    const double x = direction == Qt::RightToLeft ? bounds.right() - fitted.width() : bounds.left();
    return {QPointF(x, bounds.top() + (bounds.height() - fitted.height()) / 2), fitted};
}

QRectF FinderDrawerThumbnailView::pictureRect() const
{
    return pictureRect(QSizeF(image().deviceIndependentSize()), QRectF(rect()), layoutDirection());
}

void FinderDrawerThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFinderDrawerThumbnail(painter, image(), QRectF(rect()), m_showsFrame, layoutDirection());
}

void FinderDrawerThumbnailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_url.isEmpty())
        m_loader->load(m_url);
}

void FinderDrawerThumbnailView::hideEvent(QHideEvent* event)
{
    m_loader->cancel();
    QWidget::hideEvent(event);
}

FinderDrawerStackedThumbnailCard::FinderDrawerStackedThumbnailCard(QUrl url, QWidget* parent,
                                                                   FinderDrawerThumbnailLoader::Dependencies dependencies)
    : QWidget(parent), m_thumbnail(new FinderDrawerThumbnailView(std::move(url), false, this, dependencies))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_thumbnail);
    auto* shadow = new QGraphicsDropShadowEffect(m_thumbnail);
    QColor color(0, 0, 0);
    color.setAlphaF(kShadowOpacity);
    shadow->setColor(color);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setOffset(0, kShadowOffsetY);
    m_thumbnail->setGraphicsEffect(shadow);
}

FinderDrawerMultiSelectionThumbnailStack::FinderDrawerMultiSelectionThumbnailStack(QList<FinderDrawerPreviewItem> items, QSizeF stackSize,
                                                                                   QSizeF thumbnailSize, QWidget* parent,
                                                                                   FinderDrawerThumbnailLoader::Dependencies dependencies)
    : QWidget(parent), m_items(std::move(items)), m_stackSize(stackSize), m_thumbnailSize(thumbnailSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    for (auto& card : m_cards) {
        card = new FinderDrawerThumbnailLoader(dependencies, this);
        connect(card, &FinderDrawerThumbnailLoader::imageChanged, this, qOverload<>(&QWidget::update));
    }
}

void FinderDrawerMultiSelectionThumbnailStack::setItems(QList<FinderDrawerPreviewItem> items)
{
    m_items = std::move(items);
    if (isVisible())
        loadCards();
    update();
}

int FinderDrawerMultiSelectionThumbnailStack::visibleCardCount() const
{
    return std::min<int>(kMaximumCards, int(m_items.size()));
}

void FinderDrawerMultiSelectionThumbnailStack::loadCards()
{
    for (int position = 0; position < kMaximumCards; ++position) {
        FinderDrawerThumbnailLoader* card = m_cards[size_t(position)];
        if (position >= visibleCardCount()) {
            card->clear();
            continue;
        }
        const QUrl& url = m_items[position].url;
        if (card->url().path() != url.path() || (!card->isLoading() && card->image().isNull()))
            card->load(url);
    }
}

FinderDrawerMultiSelectionThumbnailStack::CardPlacement
FinderDrawerMultiSelectionThumbnailStack::placement(int position, int cardCount, QSizeF stackSize, QSizeF thumbnailSize)
{
    const CardPose& pose = kCardPoses[size_t(std::clamp(position, 0, kMaximumCards - 1))];
    const QRectF rect(QPointF((stackSize.width() - thumbnailSize.width()) / 2, (stackSize.height() - thumbnailSize.height()) / 2),
                      thumbnailSize);
    return {rect, pose.rotation, pose.offset, std::min(cardCount, kMaximumCards) - position};
}

QTransform FinderDrawerMultiSelectionThumbnailStack::cardTransform(int position) const
{
    const QSizeF stack = QSizeF(size());
    const CardPlacement card = placement(position, visibleCardCount(), stack, m_thumbnailSize);
    const QPointF centre = card.rect.center();
    QTransform transform;
    transform.translate(centre.x() + card.offset.x(), centre.y() + card.offset.y());
    transform.rotate(card.rotationDegrees);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

const QImage& FinderDrawerMultiSelectionThumbnailStack::cardImage(int position) const
{
    return m_cards[size_t(std::clamp(position, 0, kMaximumCards - 1))]->image();
}

QSize FinderDrawerMultiSelectionThumbnailStack::sizeHint() const
{
    return m_stackSize.toSize();
}

void FinderDrawerMultiSelectionThumbnailStack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = visibleCardCount();
    if (count == 0) {
        const QColor secondary = QuaymarkSystemColors::secondaryLabel().resolve();
        const auto symbol = QuaymarkIcons::tintedImage(QStringLiteral("doc.on.doc"), kSymbolPointSize, secondary, devicePixelRatioF());
        const QRectF target(QPointF((width() - kSymbolPointSize) / 2, (height() - kSymbolPointSize) / 2),
                            QSizeF(kSymbolPointSize, kSymbolPointSize));
        if (symbol)
            painter.drawImage(target, *symbol);
        return;
    }
    // Lowest z first, so the first selected card is drawn last, on top.
    for (int position = count - 1; position >= 0; --position) {
        const CardPlacement card = placement(position, count, QSizeF(size()), m_thumbnailSize);
        painter.save();
        painter.setTransform(cardTransform(position));
        const QImage& image = cardImage(position);
        if (!image.isNull()) {
            const QRectF picture = FinderDrawerThumbnailView::pictureRect(QSizeF(image.deviceIndependentSize()), card.rect, layoutDirection());
            paintCardShadow(painter, picture);
            paintFinderDrawerThumbnail(painter, image, card.rect, false, layoutDirection());
        }
        painter.restore();
    }
}

void FinderDrawerMultiSelectionThumbnailStack::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadCards();
}

void FinderDrawerMultiSelectionThumbnailStack::hideEvent(QHideEvent* event)
{
    for (FinderDrawerThumbnailLoader* card : m_cards)
        card->cancel();
    QWidget::hideEvent(event);
}

} // namespace quaymark
