#pragma once

#include "Models/Trash/TrashItem.hpp"

#include <QRectF>
#include <QWidget>

#include <optional>

class QLabel;

namespace quaymark {

class TabularDigitsLabel;

class FadingSingleLineTitle;
class TrashDrawerFileIcon;

// One line of the Trash drawer's list: icon, name and size, on a faint pill while highlighted.
// The row tracks no pointer and has no actions: the whole 30-point band, margins included, takes
// hover and clicks for the list around it. Highlighting changes only the pill's fill.
class TrashDrawerFileRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static constexpr int kSideMargin = 12;
    static constexpr int kSpacing = 6;
    static constexpr double kNameFontSize = 13;
    static constexpr double kNameHeight = 20;
    static constexpr double kSizeFontSize = 11;
    static constexpr double kPillInsetX = 7;
    static constexpr double kPillInsetY = 1.5;
    static constexpr double kPillRadius = 5;
    static constexpr double kHighlightOpacity = 0.06;

    TrashDrawerFileRow(const TrashItem& item, bool isHighlighted, QWidget* parent = nullptr);

    void setItem(const TrashItem& item);
    void setHighlighted(bool isHighlighted);
    const TrashItem& item() const { return m_item; }
    bool isHighlighted() const { return m_highlighted; }

    // The size column: the byte count's text, "–" when there is none.
    static QString sizeText(std::optional<qint64> bytes);
    // The pill's opacity of the primary colour, and where it lies in the row.
    double highlightOpacity() const { return m_highlighted ? kHighlightOpacity : 0; }
    QRectF pillRect() const;

    TrashDrawerFileIcon* iconView() const { return m_icon; }
    FadingSingleLineTitle* nameView() const { return m_name; }
    TabularDigitsLabel* sizeLabel() const { return m_size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrashItem m_item;
    bool m_highlighted = false;
    TrashDrawerFileIcon* m_icon = nullptr;
    FadingSingleLineTitle* m_name = nullptr;
    TabularDigitsLabel* m_size = nullptr;
};

} // namespace quaymark
