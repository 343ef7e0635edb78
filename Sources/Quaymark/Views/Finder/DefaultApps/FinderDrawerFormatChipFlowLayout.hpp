#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <optional>

namespace quaymark {

// Chips in reading order, `spacing` apart, a new row `spacing` below when the next would pass
// the width. A chip wider than the width sits alone at the start of its row.
class FinderDrawerFormatChipFlowLayout final : public QLayout {
public:
    struct Placement {
        int index = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Placement&) const = default;
    };
    struct Result {
        QList<Placement> placements;
        QSizeF size;
    };
    // No width: unbounded, one row.
    static Result layout(std::optional<double> availableWidth, const QList<QSizeF>& idealSizes, double spacing);

    explicit FinderDrawerFormatChipFlowLayout(double spacing, QWidget* parent = nullptr);
    ~FinderDrawerFormatChipFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    QList<QSizeF> idealSizes() const;

    double m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace quaymark
