#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quaymark {

// The drawer's geometry: tiled rows of columns, the widths of the tiled and sidebar layouts and
// of one column title. Pure; the text measurement uses the application's font.
namespace FinderDrawerPresentation {

inline constexpr int kColumnsPerTiledRow = 3;
inline constexpr double kMinimumTiledColumnWidth = 140;
inline constexpr double kMaximumTiledColumnWidth = 420;
inline constexpr double kNonFiniteColumnWidth = 180;
inline constexpr double kTiledColumnGap = 8;
inline constexpr double kTiledRowMargin = 28;
inline constexpr double kMinimumContentWidth = 412;
inline constexpr double kEmptyTiledWidth = 584;
inline constexpr double kTitleAllowance = 18 + 35;
inline constexpr double kSidebarBase = 188 + 28;
inline constexpr double kMinimumTitleFontSize = 10;

// The identifier of the preview pane's rename field; the list holds back its hover preview while
// that field is edited.
inline const QString previewRenameFieldIdentifier = QStringLiteral("Quaymark.finderPreviewRename");

template <typename T>
QList<QList<T>> tiledRows(const QList<T>& elements)
{
    QList<QList<T>> rows;
    for (qsizetype i = 0; i < elements.size(); i += kColumnsPerTiledRow)
        rows.append(elements.mid(i, kColumnsPerTiledRow));
    return rows;
}

double tiledContentWidth(const QList<double>& columnWidths);
// The first two titles count in full, the third up to a cap; at least 412.
double sidebarContentWidth(const QStringList& folderNames, double fontSize);
double previewColumnWidth(const QString& title, double fontSize);
// The width of the text in the semibold system font at max(fontSize, 10), unrounded.
double measuredTitleWidth(const QString& title, double fontSize);

} // namespace FinderDrawerPresentation

} // namespace quaymark
