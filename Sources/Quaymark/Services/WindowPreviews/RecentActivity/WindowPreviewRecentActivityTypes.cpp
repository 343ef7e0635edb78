#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"

namespace quaymark {

const WindowPreviewRecentActivityMetrics WindowPreviewRecentActivityMetrics::empty{};

QString rawValue(WindowPreviewRecentActivityKind kind)
{
    switch (kind) {
    case WindowPreviewRecentActivityKind::recentVisit: return QStringLiteral("recentVisit");
    case WindowPreviewRecentActivityKind::recentlyClosed: return QStringLiteral("recentlyClosed");
    case WindowPreviewRecentActivityKind::recentFolder: return QStringLiteral("recentFolder");
    case WindowPreviewRecentActivityKind::sidebarFolder: return QStringLiteral("sidebarFolder");
    }
    return {};
}

double WindowPreviewRecentActivityLayoutPolicy::naturalHeight(const WindowPreviewRecentActivityMetrics& metrics,
                                                              int columns)
{
    const int c = columns < 1 ? 1 : columns;
    double height = 0;
    int sections = 0;
    for (int count : metrics.sectionItemCounts) {
        if (count < 1)
            continue;
        const int rows = (count + c - 1) / c;
        height += headerHeight + headerGap + rowHeight * rows + rowGap * (rows - 1);
        ++sections;
    }
    if (sections == 0)
        return 0;
    return height + sectionGap * (sections - 1) + listAllowance;
}

} // namespace quaymark
