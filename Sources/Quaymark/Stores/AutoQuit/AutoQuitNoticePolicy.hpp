#pragma once

#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// Which applications that auto-quit has quit the panel's notice shows.
namespace AutoQuitNoticePolicy {

// One key per entry: "bundle:<identifier>", else "path:<standardised path>", else "name:<name>".
QString appKey(const AutoQuitHistoryEntry& entry);

// The bundle key and the path key; without a URL or bundle key, "name:<name>" for a non-empty
// name; otherwise none.
QStringList appKeys(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL,
                    const std::optional<QString>& name);

// The newest entry of each application quit after the dismissal, unless that application runs
// again or was reopened from the notice since; in history order.
QList<AutoQuitHistoryEntry> visibleEntries(const QList<AutoQuitHistoryEntry>& history, const QDateTime& dismissedAt,
                                           const QSet<QString>& runningAppKeys,
                                           const QHash<QString, QDateTime>& reopenedAtByAppKey);

} // namespace AutoQuitNoticePolicy

} // namespace quaymark
