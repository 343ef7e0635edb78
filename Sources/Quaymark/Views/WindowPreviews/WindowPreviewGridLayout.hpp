#pragma once

#include <QList>

#include <algorithm>
#include <optional>

namespace quaymark {

// The grid of fixed-size preview cards: columns, card width, the grid's height and whether it
// scrolls.
struct WindowPreviewGridLayout {
    int columns = 1;
    double cardWidth = 240;
    double gridHeight = 0;
    bool requiresScroll = false;

    static constexpr double cardWidthValue = 240;
    static constexpr double spacing = 8;
    static constexpr double columnStride = cardWidthValue + spacing;
    // A lone card shows its picture only; two or more add the caption row.
    static constexpr double pictureHeight = 150;
    static constexpr double captionHeight = 24;
    static constexpr double headerHeight = 24;
    static constexpr double headerSpacing = 8;
    static constexpr double smallestGridHeight = 80;

    static double rowHeight(int windowCount) { return windowCount >= 2 ? pictureHeight + captionHeight : pictureHeight; }
    // Same as WindowPreviewLayoutPolicy::layout.
    static WindowPreviewGridLayout layout(int windowCount, double availableWidth, double maximumHeight);

    bool operator==(const WindowPreviewGridLayout&) const = default;
};

struct WindowPreviewLayoutPolicy {
    // `maximumHeight` is the whole section's, header row and spacing included.
    static WindowPreviewGridLayout layout(int windowCount, double availableWidth, double maximumHeight);
};

struct WindowPreviewCardHighlightPolicy {
    // A lone card is never highlighted; a hovered card wins over the current one; identifiers
    // that are not among the cards never win.
    template <typename ID>
    static std::optional<ID> highlightedID(const QList<ID>& cardIDs, const std::optional<ID>& hoveredID,
                                           const std::optional<ID>& currentID)
    {
        if (cardIDs.size() < 2)
            return std::nullopt;
        if (hoveredID && cardIDs.contains(*hoveredID))
            return hoveredID;
        if (currentID && cardIDs.contains(*currentID))
            return currentID;
        return std::nullopt;
    }
};

} // namespace quaymark
