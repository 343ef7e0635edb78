#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Models/Trash/TrashItem.hpp"

#include <QImage>
#include <QWidget>

#include <optional>

namespace quaymark {

class FinderDrawerIconFactory;
class FinderDrawerThumbnailService;

// The 18-point picture at the start of a Trash row: the file's icon at once, its content
// thumbnail once the Finder drawer's thumbnail service has one (the icons and thumbnails are the
// Finder drawer's, so both drawers share one cache of each). Folders never ask for a thumbnail.
// Each time it comes on screen, and when its item's URL changes, the thumbnail is cleared and
// asked for again; an answer for an earlier URL is dropped. Main thread.
class TrashDrawerFileIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 18;
    // Thumbnails and icons are made this many points wide, times the screen's scale.
    static constexpr int kRequestPoints = 72;

    explicit TrashDrawerFileIcon(const TrashItem& item, QWidget* parent = nullptr);

    void setItem(const TrashItem& item);
    const TrashItem& item() const { return m_item; }
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    // What the view draws now: the thumbnail, else the item's icon.
    QImage shownImage() const;
    // Where an image of that size is drawn in the 18-point square: fitted, aspect kept, centred.
    static QRectF imageRect(const QSizeF& imageSize);
    // The Finder drawer's description of a trashed item, for its icon and thumbnail.
    static FinderDrawerFileItem fileItem(const TrashItem& item);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadThumbnail();
    int requestPixels() const;

    TrashItem m_item;
    std::optional<QImage> m_thumbnail;
    quint64 m_generation = 0;
};

} // namespace quaymark
