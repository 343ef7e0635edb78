#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

namespace quaymark {

// The width of every tile and the number of columns for a width.
struct SettingsItemGrid {
    int itemWidth = 0;
    int columnCount = 1;

    bool operator==(const SettingsItemGrid&) const = default;
};

// Lays the tiles of one settings-drawer group out in equal columns filled row by row; every row is
// as tall as its tallest tile and every tile of a row gets that height.
class SettingsItemGridLayout final : public QLayout {
    Q_OBJECT

public:
    static constexpr int itemMinWidth = 106;
    static constexpr int columnSpacing = 18;
    static constexpr int rowSpacing = 18;

    // The grid for an available width: as many columns of at least itemMinWidth as fit, at least one.
    static SettingsItemGrid gridLayout(int availableWidth);

    // One height per row for tiles of these heights.
    static QList<int> rowHeights(const QList<int>& itemHeights, int columns);
    // The frame of each tile for these heights, from `origin`.
    static QList<QRect> frames(const QList<int>& itemHeights, int columns, int itemWidth, QPoint origin = {});
    // The grid's size for these heights.
    static QSize size(const QList<int>& itemHeights, int columns, int itemWidth);

    explicit SettingsItemGridLayout(QWidget* parent = nullptr);
    ~SettingsItemGridLayout() override;

    int columns() const { return m_columns; }
    int itemWidth() const { return m_itemWidth; }
    // Both at once, one relayout.
    void setGrid(SettingsItemGrid grid);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return false; }

private:
    QList<int> itemHeights() const;

    QList<QLayoutItem*> m_items;
    int m_columns = 1;
    int m_itemWidth = itemMinWidth;
};

} // namespace quaymark
