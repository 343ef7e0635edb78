#include "Models/Finder/FinderDrawerRecentAccessEntry.hpp"

#include "Hashing/HashBuilder.hpp"

#include <QTimeZone>

#include <cmath>

namespace quaymark {

namespace {

const QDateTime& recentAccessReferenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

QString canonicalRecentAccessPath(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C);
}

} // namespace

double finderDrawerReferenceSeconds(const QDateTime& time)
{
    return static_cast<double>(recentAccessReferenceDate().msecsTo(time)) / 1000.0;
}

QDateTime finderDrawerReferenceDate(double seconds)
{
    return recentAccessReferenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

bool FinderDrawerRecentAccessEntry::operator==(const FinderDrawerRecentAccessEntry& other) const
{
    return visitedAt == other.visitedAt && canonicalRecentAccessPath(path) == canonicalRecentAccessPath(other.path);
}

bool FinderDrawerRecentAccessSuppression::operator==(const FinderDrawerRecentAccessSuppression& other) const
{
    return visitedAt == other.visitedAt && canonicalRecentAccessPath(path) == canonicalRecentAccessPath(other.path);
}

size_t qHash(const FinderDrawerRecentAccessEntry& entry, size_t seed)
{
    return HashBuilder(seed).add(canonicalRecentAccessPath(entry.path)).add(entry.visitedAt).value();
}

size_t qHash(const FinderDrawerRecentAccessSuppression& suppression, size_t seed)
{
    return HashBuilder(seed).add(canonicalRecentAccessPath(suppression.path)).add(suppression.visitedAt).value();
}

} // namespace quaymark
