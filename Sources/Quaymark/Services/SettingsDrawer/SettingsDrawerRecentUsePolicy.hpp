#pragma once

#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The drawer's snapshot of the history for one opening (no entries before the first snapshot).
struct SettingsDrawerRecentUseSession {
    std::optional<QList<SettingsDrawerRecentUseEntry>> entries;
    bool isActive = false;
};

// The state of the recent group's show-all button.
struct SettingsDrawerRecentUseExpansionInfo {
    QString groupID = QStringLiteral("recent-used");
    bool isExpanded = false;
    int hiddenCount = 0; // tiles beyond the collapsed ones, expanded or not

    QString buttonTitle() const;
    bool operator==(const SettingsDrawerRecentUseExpansionInfo&) const = default;
};

// One age band within the expanded group.
struct SettingsDrawerRecentUseSubsection {
    QString id; // "recent-used-" and the band's identifier
    QString title;
    int startIndex = 0;
    int itemCount = 0;

    bool operator==(const SettingsDrawerRecentUseSubsection&) const = default;
};

struct SettingsDrawerRecentUseOverview {
    QStringList itemIDs;
    std::optional<SettingsDrawerRecentUseExpansionInfo> expansion; // none: nothing to hide
    QList<SettingsDrawerRecentUseSubsection> subsections;
};

// What the drawer's "Recently Used" group shows: the newest 12 tiles while collapsed, all of them by
// age band while expanded.
namespace SettingsDrawerRecentUsePolicy {

constexpr int kCollapsedCount = 12;

QString title();

SettingsDrawerRecentUseOverview overview(const QList<SettingsDrawerRecentUseEntry>& entries, const QSet<QString>& validItemIDs,
                                         bool isExpanded, const QDateTime& now);

// The band of a use `now` (its identifier: "1d", "3d", "1w", "1m", "3m" or "older"); a use in the
// future counts as just made.
QString bandID(const QDateTime& usedAt, const QDateTime& now);

} // namespace SettingsDrawerRecentUsePolicy

} // namespace quaymark
