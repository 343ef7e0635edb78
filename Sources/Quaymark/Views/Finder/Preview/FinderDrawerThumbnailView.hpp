#pragma once

#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailLoader.hpp"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QUrl>
#include <QWidget>

#include <array>

namespace quaymark {

// The picture of one file in the inspector: its thumbnail or icon, scaled to fit at the leading
// edge and centred vertically, clipped to a rounded rectangle, with a thin frame around the
// picture when showsFrame is on. Loads when shown and when the path changes; hiding it cancels
// the load. Until its first picture it is transparent.
class FinderDrawerThumbnailView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 10;
    static constexpr double kFrameOpacity = 0.08;

    explicit FinderDrawerThumbnailView(QUrl url = {}, bool showsFrame = false, QWidget* parent = nullptr,
                                       FinderDrawerThumbnailLoader::Dependencies dependencies = {});

    void setUrl(const QUrl& url);
    QUrl url() const { return m_url; }
    bool showsFrame() const { return m_showsFrame; }

    const QImage& image() const { return m_loader->image(); }
    FinderDrawerThumbnailLoader& loader() { return *m_loader; }
    // Where the picture is drawn in a rectangle of that size (empty without a picture).
    static QRectF pictureRect(const QSizeF& imageSize, const QRectF& bounds, Qt::LayoutDirection direction);
    QRectF pictureRect() const;

    // The size the owner would like it to have (none by default).
    void setPreferredSize(QSize size);
    QSize sizeHint() const override { return m_preferredSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QUrl m_url;
    QSize m_preferredSize;
    bool m_showsFrame = false;
    FinderDrawerThumbnailLoader* m_loader = nullptr;
};

// Draws a picture the way the thumbnail view does (shared by the view and the stack's cards).
void paintFinderDrawerThumbnail(QPainter& painter, const QImage& image, const QRectF& bounds, bool showsFrame,
                                Qt::LayoutDirection direction);

// One frameless thumbnail with the card's drop shadow.
class FinderDrawerStackedThumbnailCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kShadowOpacity = 0.16;
    static constexpr double kShadowBlur = 13;
    static constexpr double kShadowOffsetY = 8;

    explicit FinderDrawerStackedThumbnailCard(QUrl url = {}, QWidget* parent = nullptr,
                                              FinderDrawerThumbnailLoader::Dependencies dependencies = {});
    FinderDrawerThumbnailView& thumbnail() { return *m_thumbnail; }

private:
    FinderDrawerThumbnailView* m_thumbnail = nullptr;
};

// Up to three cards of a multiple selection, fanned out: the first selected upright in front, the
// second turned -7 degrees up and left behind it, the third +6 degrees down and right behind both.
// Cards are kept by position: a card shows its previous picture until its new item's load
// replaces it. With no item, the "doc.on.doc" symbol.
class FinderDrawerMultiSelectionThumbnailStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumCards = 3;
    static constexpr double kSymbolPointSize = 44;

    FinderDrawerMultiSelectionThumbnailStack(QList<FinderDrawerPreviewItem> items, QSizeF stackSize, QSizeF thumbnailSize,
                                             QWidget* parent = nullptr, FinderDrawerThumbnailLoader::Dependencies dependencies = {});

    void setItems(QList<FinderDrawerPreviewItem> items);
    int visibleCardCount() const;
    QSizeF thumbnailSize() const { return m_thumbnailSize; }
    // The card at `position` of the selection's first three: its rectangle in stack coordinates,
    // before turning, and the turn about its centre with the offset.
    struct CardPlacement {
        QRectF rect;
        double rotationDegrees = 0;
        QPointF offset;
        int z = 0;
    };
    static CardPlacement placement(int position, int cardCount, QSizeF stackSize, QSizeF thumbnailSize);
    QTransform cardTransform(int position) const;
    const QImage& cardImage(int position) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadCards();

    QList<FinderDrawerPreviewItem> m_items;
    QSizeF m_stackSize;
    QSizeF m_thumbnailSize;
    std::array<FinderDrawerThumbnailLoader*, kMaximumCards> m_cards{};
};

} // namespace quaymark
