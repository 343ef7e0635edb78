#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

namespace quaymark {

// One use of one settings-drawer tile.
struct SettingsDrawerRecentUseEntry {
    QString itemID;
    QDateTime usedAt; // UTC

    bool operator==(const SettingsDrawerRecentUseEntry&) const = default;
};

size_t qHash(const SettingsDrawerRecentUseEntry& entry, size_t seed = 0);

// The history of tile uses as the drawer keeps it: newest first, one entry per tile, at most
// kMaximumEntries, stored as a compact JSON array of {"itemID", "usedAt"} with the times in seconds
// since 2001-01-01 00:00 UTC. Pure functions.
namespace SettingsDrawerRecentUseStore {

inline const QString key = QStringLiteral("Quaymark.settingsDrawerRecentUse.v1");
constexpr qsizetype kMaximumEntries = 80;
// Stored text past this size reads as an empty history (a full history is a few kilobytes).
constexpr qsizetype kMaximumTextBytes = 1 << 20;

// The cleaned history of the stored text; empty for text that is not such an array.
QList<SettingsDrawerRecentUseEntry> entries(const QString& text);
// The cleaned history as stored text (empty when it cannot be written).
QString text(const QList<SettingsDrawerRecentUseEntry>& entries);
// The history after one more use of the tile at `now` (unchanged for an empty identifier).
QList<SettingsDrawerRecentUseEntry> remembering(const QString& itemID, const QList<SettingsDrawerRecentUseEntry>& entries,
                                                const QDateTime& now);
// The cleaned history restricted to tiles that still exist.
QList<SettingsDrawerRecentUseEntry> validEntries(const QList<SettingsDrawerRecentUseEntry>& entries,
                                                 const QSet<QString>& validItemIDs);

// Newest first (equal times by identifier in the localised standard order), the newest use of each
// tile kept. Not capped.
QList<SettingsDrawerRecentUseEntry> unique(QList<SettingsDrawerRecentUseEntry> entries);

// Seconds since 2001-01-01 00:00 UTC and back.
double referenceSeconds(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

} // namespace SettingsDrawerRecentUseStore

} // namespace quaymark
