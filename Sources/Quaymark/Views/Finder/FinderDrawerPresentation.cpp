#include "Views/Finder/FinderDrawerPresentation.hpp"

#include "Support/Style/QuaymarkFont.hpp"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quaymark::FinderDrawerPresentation {

double tiledContentWidth(const QList<double>& columnWidths)
{
    if (columnWidths.isEmpty())
        return kEmptyTiledWidth;
    double widest = 0;
    for (const QList<double>& row : tiledRows(columnWidths)) {
        double width = kTiledColumnGap * double(row.size() - 1) + kTiledRowMargin;
        for (double column : row)
            width += std::isfinite(column) ? std::clamp(column, kMinimumTiledColumnWidth, kMaximumTiledColumnWidth)
                                           : kNonFiniteColumnWidth;
        widest = std::max(widest, width);
    }
    return std::max(widest, kMinimumContentWidth);
}

double measuredTitleWidth(const QString& title, double fontSize)
{
    return QFontMetricsF(QuaymarkFont::system(std::max(fontSize, kMinimumTitleFontSize), QFont::DemiBold)).horizontalAdvance(title);
}

double previewColumnWidth(const QString& title, double fontSize)
{
    return std::ceil(measuredTitleWidth(title, fontSize)) + kTitleAllowance;
}

double sidebarContentWidth(const QStringList& folderNames, double fontSize)
{
    const QStringList names = folderNames.mid(0, 3);
    double full = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 2); ++i)
        full += previewColumnWidth(names.at(i), fontSize);
    double third = 0;
    if (names.size() == 3)
        third = std::min(previewColumnWidth(names.at(2), fontSize), std::max(2 * fontSize, 24.0) + kTitleAllowance);
    return std::max(third + full + kSidebarBase, kMinimumContentWidth);
}

} // namespace quaymark::FinderDrawerPresentation
