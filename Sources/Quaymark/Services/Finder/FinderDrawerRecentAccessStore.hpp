#pragma once

#include "Models/Finder/FinderDrawerRecentAccessEntry.hpp"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// The Finder drawer's recent locations as the texts its settings keep: the visits newest first, at
// most five with distinct paths, and the one visit whose automatic reopening was cancelled.
// Pure logic over its arguments; `validEntries` asks the file system.
class FinderDrawerRecentAccessStore {
public:
    static inline const QString foldersKey = QStringLiteral("Quaymark.finderDrawerRecentAccessFolders.v1");
    static inline const QString suppressionKey = QStringLiteral("Quaymark.finderDrawerRecentAccessSuppression.v1");

    // Entries kept, everywhere a list is produced.
    static constexpr qsizetype kMaximumEntries = 5;
    // A visit no older than this is reopened when the drawer shows again.
    static constexpr double kAutoRestoreSeconds = 1800;
    // Stored texts longer than this read as nothing.
    static constexpr qsizetype kMaximumTextBytes = 1024 * 1024;

    // The stored list; empty when the text is not an array of entry objects (one bad element
    // discards all).
    static QList<FinderDrawerRecentAccessEntry> entries(const QString& text);
    // Compact JSON, "path" first, slashes escaped, numbers in their shortest exact form; the empty
    // text when a time is not a finite number.
    static QString text(const QList<FinderDrawerRecentAccessEntry>& entries);

    static std::optional<FinderDrawerRecentAccessSuppression> suppression(const QString& text);
    static QString text(const std::optional<FinderDrawerRecentAccessSuppression>& suppression);

    // The list with the folder first at now, its earlier visits removed; unchanged for an empty path.
    static QList<FinderDrawerRecentAccessEntry> remembering(const QUrl& folderURL,
                                                            const QList<FinderDrawerRecentAccessEntry>& entries,
                                                            const QDateTime& now);
    // The entries whose folders exist and can be read, in order, at most five. Reads the disk.
    static QList<FinderDrawerRecentAccessEntry> validEntries(const QList<FinderDrawerRecentAccessEntry>& entries);
    // Whether the newest entry may be reopened: not this very visit suppressed, visited between
    // 0 and 1800 s ago. The one rule of the drawer's automatic restore.
    static bool shouldAutoRestore(const QList<FinderDrawerRecentAccessEntry>& entries,
                                  const std::optional<FinderDrawerRecentAccessSuppression>& suppressedEntry,
                                  const QDateTime& now);

private:
    static QList<FinderDrawerRecentAccessEntry> unique(const QList<FinderDrawerRecentAccessEntry>& entries);
};

} // namespace quaymark
