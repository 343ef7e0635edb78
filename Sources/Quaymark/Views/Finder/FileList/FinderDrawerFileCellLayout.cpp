#include "Views/Finder/FileList/FinderDrawerFileCellLayout.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

FinderDrawerFileCellLayout FinderDrawerFileCellLayout::make(const QSizeF& cell, bool isDirectory, int dotCount,
                                                            const QSizeF& titleSize)
{
    const double width = cell.width();
    const double height = cell.height();
    const double h = std::ceil(titleSize.height());
    FinderDrawerFileCellLayout layout;
    layout.icon = QRectF(kIconX, std::floor((height - kIconSize) / 2), kIconSize, kIconSize);
    const double chevronX = std::max(width - 40, 36.0);
    double limit = isDirectory ? chevronX - 4 : width - 32;
    const int n = std::clamp(dotCount, 0, kMaximumDots);
    if (n > 0) {
        limit = std::max(limit - (kDotSize * n + 3.0 * (n - 1)), kTitleX);
        for (int i = 0; i < n; ++i)
            layout.dots.append(QRectF(limit + kDotPitch * i, std::floor((height - kDotSize) / 2), kDotSize, kDotSize));
        limit -= kDotSize;
    }
    layout.title = QRectF(kTitleX, std::floor((height - h) / 2), std::max(limit - kTitleX, 0.0), h);
    layout.outline = layout.icon.adjusted(-2, -2, 2, 2);
    const double renameHeight = std::min(std::max(h + 6, 20.0), height - 5);
    layout.rename = QRectF(32, std::floor((height - renameHeight) / 2), layout.title.width() + 8, renameHeight);
    layout.chevron = isDirectory ? QRectF(chevronX, std::floor((height - 22) / 2), 8, 22) : QRectF();
    return layout;
}

QRectF FinderDrawerFileCellLayout::fileDragArea(double titleIntrinsicWidth) const
{
    QRectF name = title;
    name.setWidth(std::min(title.width(), std::ceil(titleIntrinsicWidth)));
    return icon.united(name).adjusted(-5, -4, 5, 4);
}

QList<int> FinderDrawerFileCellLayout::dotLabels(const QList<int>& labelNumbers)
{
    QList<int> labels;
    for (int label : labelNumbers) {
        if (label <= 0 || labels.contains(label))
            continue;
        labels.append(label);
        if (labels.size() == kMaximumDots)
            break;
    }
    return labels;
}

} // namespace quaymark
