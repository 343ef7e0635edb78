#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"

#include "Foundation/JsonInputBounds.hpp"
#include "Foundation/UnicodeText.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// An entry is an array element holding one object: deeper text is not a history.
constexpr int kMaximumJsonDepth = 16;
// Times beyond this many seconds from the reference date (about 31,000 years) are not uses; within it
// the milliseconds of a time survive the double of the text exactly.
constexpr double kMaximumReferenceSeconds = 1e12;

const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

QList<SettingsDrawerRecentUseEntry> capped(QList<SettingsDrawerRecentUseEntry> entries)
{
    if (entries.size() > SettingsDrawerRecentUseStore::kMaximumEntries)
        entries.resize(SettingsDrawerRecentUseStore::kMaximumEntries);
    return entries;
}

} // namespace

size_t qHash(const SettingsDrawerRecentUseEntry& entry, size_t seed)
{
    return qHashMulti(seed, entry.itemID, entry.usedAt.toMSecsSinceEpoch());
}

double SettingsDrawerRecentUseStore::referenceSeconds(const QDateTime& date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime SettingsDrawerRecentUseStore::dateFromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(std::llround(seconds * 1000.0));
}

QList<SettingsDrawerRecentUseEntry> SettingsDrawerRecentUseStore::unique(QList<SettingsDrawerRecentUseEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const SettingsDrawerRecentUseEntry& a, const SettingsDrawerRecentUseEntry& b) {
        if (a.usedAt != b.usedAt)
            return a.usedAt > b.usedAt;
        return a.itemID != b.itemID && NameCollation::compare(a.itemID, b.itemID) < 0;
    });
    QSet<QString> seen;
    QList<SettingsDrawerRecentUseEntry> result;
    result.reserve(entries.size());
    for (SettingsDrawerRecentUseEntry& entry : entries) {
        if (seen.contains(entry.itemID))
            continue;
        seen.insert(entry.itemID);
        result.append(std::move(entry));
    }
    return result;
}

QList<SettingsDrawerRecentUseEntry> SettingsDrawerRecentUseStore::entries(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (!JsonInputBounds{kMaximumTextBytes, kMaximumJsonDepth}.admit(bytes))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<SettingsDrawerRecentUseEntry> decoded;
    const QJsonArray array = document.array();
    decoded.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One malformed element makes the whole text unreadable, as a typed decoder would.
        if (!element.isObject())
            return {};
        const QJsonObject object = element.toObject();
        const QJsonValue itemID = object.value(QLatin1String("itemID"));
        const QJsonValue usedAt = object.value(QLatin1String("usedAt"));
        if (!itemID.isString() || !usedAt.isDouble())
            return {};
        const double seconds = usedAt.toDouble();
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaximumReferenceSeconds)
            return {};
        decoded.append({itemID.toString(), dateFromReferenceSeconds(seconds)});
    }
    return capped(unique(std::move(decoded)));
}

QString SettingsDrawerRecentUseStore::text(const QList<SettingsDrawerRecentUseEntry>& entries)
{
    QJsonArray array;
    for (const SettingsDrawerRecentUseEntry& entry : capped(unique(entries))) {
        if (!entry.usedAt.isValid())
            return {};
        array.append(QJsonObject{{QStringLiteral("itemID"), entry.itemID},
                                 {QStringLiteral("usedAt"), referenceSeconds(entry.usedAt)}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<SettingsDrawerRecentUseEntry> SettingsDrawerRecentUseStore::remembering(const QString& itemID,
                                                                              const QList<SettingsDrawerRecentUseEntry>& entries,
                                                                              const QDateTime& now)
{
    if (itemID.isEmpty())
        return entries;
    QList<SettingsDrawerRecentUseEntry> updated;
    updated.reserve(entries.size() + 1);
    updated.append({itemID, now.toUTC()});
    for (const SettingsDrawerRecentUseEntry& entry : entries)
        if (entry.itemID != itemID)
            updated.append(entry);
    return capped(unique(std::move(updated)));
}

QList<SettingsDrawerRecentUseEntry> SettingsDrawerRecentUseStore::validEntries(const QList<SettingsDrawerRecentUseEntry>& entries,
                                                                               const QSet<QString>& validItemIDs)
{
    QList<SettingsDrawerRecentUseEntry> kept;
    for (SettingsDrawerRecentUseEntry& entry : unique(entries))
        if (validItemIDs.contains(entry.itemID))
            kept.append(std::move(entry));
    return capped(std::move(kept));
}

} // namespace quaymark
