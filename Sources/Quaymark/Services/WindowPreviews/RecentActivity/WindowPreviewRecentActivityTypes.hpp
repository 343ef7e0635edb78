#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// Which list a recent-activity entry belongs to.
enum class WindowPreviewRecentActivityKind { recentVisit, recentlyClosed, recentFolder, sidebarFolder };

QString rawValue(WindowPreviewRecentActivityKind kind);

// One entry of the recent-activity list under the window cards.
struct WindowPreviewRecentActivityItem {
    QString id; // unique within the list; also the entry's favicon key
    QString title;
    WindowPreviewRecentActivityKind kind = WindowPreviewRecentActivityKind::recentVisit;
    QList<int> menuPath; // index path from the menu bar to the item that opens the entry
    std::optional<QUrl> folderURL; // Finder entries, when known

    bool operator==(const WindowPreviewRecentActivityItem&) const = default;
};

// One titled group of entries, all of one kind; a list holds at most one section per kind.
struct WindowPreviewRecentActivitySection {
    WindowPreviewRecentActivityKind kind = WindowPreviewRecentActivityKind::recentVisit;
    QList<WindowPreviewRecentActivityItem> items;

    QString id() const { return rawValue(kind); }
    bool operator==(const WindowPreviewRecentActivitySection&) const = default;
};

// Entry counts of the displayed sections, in display order (after the collapse limit).
struct WindowPreviewRecentActivityMetrics {
    QList<int> sectionItemCounts;

    static const WindowPreviewRecentActivityMetrics empty;
    bool operator==(const WindowPreviewRecentActivityMetrics&) const = default;
};

struct WindowPreviewRecentActivityLayoutPolicy {
    static constexpr double headerHeight = 18;
    static constexpr double headerGap = 4;
    static constexpr double rowHeight = 22;
    static constexpr double rowGap = 4;
    static constexpr double sectionGap = 8;
    static constexpr double listAllowance = 17;

    // Pure; any thread. Empty sections are skipped, fewer than one column counts as one.
    static double naturalHeight(const WindowPreviewRecentActivityMetrics& metrics, int columns);
};

} // namespace quaymark
