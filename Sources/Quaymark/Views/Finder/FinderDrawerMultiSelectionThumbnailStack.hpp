#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Models/Finder/FinderDrawerPreviewItem.hpp"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

namespace quaymark {

// Asks for a picture of the file at a size; the answer may come later, on the main thread.
using FinderDrawerPreviewPictureProvider =
    std::function<void(const FinderDrawerFileItem&, QSize, std::function<void(QImage)>)>;

// The MIME type's theme icon (the generic icon next, a line icon last), answered at once.
void finderDrawerThemeIconPicture(const FinderDrawerFileItem& item, QSize size, std::function<void(QImage)> deliver);

// Up to three pictures of a multiple selection stacked as cards, the first on top.
class FinderDrawerMultiSelectionThumbnailStack final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumCards = 3;

    FinderDrawerMultiSelectionThumbnailStack(const QList<FinderDrawerPreviewItem>& items, QSize stackSize, QSize thumbnailSize,
                                             const FinderDrawerPreviewPictureProvider& pictures, QWidget* parent = nullptr);

    int cardCount() const { return int(m_cards.size()); }
    QSize thumbnailSize() const { return m_thumbnailSize; }
    QSize sizeHint() const override { return m_stackSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_stackSize;
    QSize m_thumbnailSize;
    QList<QImage> m_cards;
};

} // namespace quaymark
