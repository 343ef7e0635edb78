#pragma once

#include <QDateTime>
#include <QString>

namespace quaymark {

// Seconds since 1 January 2001 00:00:00 UTC, the form the recent-access texts store times in.
double finderDrawerReferenceSeconds(const QDateTime& time);
QDateTime finderDrawerReferenceDate(double seconds);

// One remembered visit of a folder of the Finder drawer: its standardised path and when it was
// entered. Paths compare under Unicode canonical equivalence.
struct FinderDrawerRecentAccessEntry {
    QString path;
    double visitedAt = 0; // seconds since 2001

    bool operator==(const FinderDrawerRecentAccessEntry& other) const;
};

// The visit whose automatic reopening the user cancelled; the same fields as an entry.
struct FinderDrawerRecentAccessSuppression {
    QString path;
    double visitedAt = 0; // seconds since 2001

    bool operator==(const FinderDrawerRecentAccessSuppression& other) const;
};

size_t qHash(const FinderDrawerRecentAccessEntry& entry, size_t seed = 0);
size_t qHash(const FinderDrawerRecentAccessSuppression& suppression, size_t seed = 0);

} // namespace quaymark
