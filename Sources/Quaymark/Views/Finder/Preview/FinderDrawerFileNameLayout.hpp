#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace quaymark {

class FinderDrawerFileName;

// The inspector's title line: the name (item 0) wrapped at any character, and its button group
// (item 1) on the name's last line just after its last character when it fits there, centred on
// the middle of that line's capitals; otherwise on a line of its own below the name.
class FinderDrawerFileNameLayout final : public QLayout {
public:
    static constexpr double kButtonGap = 6;
    static constexpr double kLineBelowGap = 4;

    struct Placement {
        QSizeF textSize;
        QRectF actions; // relative to the layout's origin
        bool operator==(const Placement&) const = default;
    };

    FinderDrawerFileNameLayout(FinderDrawerFileName* name, QWidget* actions, QWidget* parent = nullptr);
    ~FinderDrawerFileNameLayout() override;

    // Where the name and a group of `groupSize` go at `width` (0 or less counts as 1).
    static Placement placement(const QString& text, double fontSize, double width, QSizeF groupSize);
    Placement placement(double width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    FinderDrawerFileName* m_name = nullptr;
    QList<QLayoutItem*> m_items;
};

} // namespace quaymark
