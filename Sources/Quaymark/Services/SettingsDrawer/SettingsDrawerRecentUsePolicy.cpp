#include "Services/SettingsDrawer/SettingsDrawerRecentUsePolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <optional>

namespace quaymark {

namespace {

struct Bucket {
    QString id;
    QString title;
    std::optional<double> upperBound; // seconds, inclusive; none: no limit
};

// Localised once, with the language chosen at launch.
const QList<Bucket>& buckets()
{
    static const QList<Bucket> table{
        {QStringLiteral("1d"), QuaymarkL10n::string(QStringLiteral("time.withinOneDay"), QStringLiteral("Within 1 Day")), 86400},
        {QStringLiteral("3d"), QuaymarkL10n::string(QStringLiteral("time.withinThreeDays"), QStringLiteral("Within 3 Days")), 259200},
        {QStringLiteral("1w"), QuaymarkL10n::string(QStringLiteral("time.withinOneWeek"), QStringLiteral("Within 1 Week")), 604800},
        {QStringLiteral("1m"), QuaymarkL10n::string(QStringLiteral("time.withinOneMonth"), QStringLiteral("Within 1 Month")), 2592000},
        {QStringLiteral("3m"), QuaymarkL10n::string(QStringLiteral("time.withinThreeMonths"), QStringLiteral("Within 3 Months")),
         7776000},
        {QStringLiteral("older"), QuaymarkL10n::string(QStringLiteral("time.older"), QStringLiteral("Older")), std::nullopt},
    };
    return table;
}

const Bucket& bucket(const QDateTime& usedAt, const QDateTime& now)
{
    const double elapsed = std::max(0.0, double(usedAt.msecsTo(now)) / 1000.0);
    for (const Bucket& candidate : buckets())
        if (!candidate.upperBound || *candidate.upperBound >= elapsed)
            return candidate;
    return buckets().back();
}

QList<SettingsDrawerRecentUseSubsection> timeSubsections(const QList<SettingsDrawerRecentUseEntry>& entries, const QDateTime& now)
{
    QList<SettingsDrawerRecentUseSubsection> subsections;
    const Bucket* current = nullptr;
    for (int i = 0; i < entries.size(); ++i) {
        const Bucket& band = bucket(entries[i].usedAt, now);
        if (current && current->id == band.id) {
            ++subsections.back().itemCount;
            continue;
        }
        current = &band;
        subsections.append({QStringLiteral("recent-used-") + band.id, band.title, i, 1});
    }
    return subsections;
}

} // namespace

QString SettingsDrawerRecentUseExpansionInfo::buttonTitle() const
{
    return isExpanded ? QuaymarkL10n::string(QStringLiteral("common.collapse"), QStringLiteral("Collapse"))
                      : QuaymarkL10n::string(QStringLiteral("common.all"), QStringLiteral("All"));
}

QString SettingsDrawerRecentUsePolicy::title()
{
    static const QString text = QuaymarkL10n::string(QStringLiteral("settingsDrawer.recentlyUsed"), QStringLiteral("Recently Used"));
    return text;
}

QString SettingsDrawerRecentUsePolicy::bandID(const QDateTime& usedAt, const QDateTime& now)
{
    return bucket(usedAt, now).id;
}

SettingsDrawerRecentUseOverview SettingsDrawerRecentUsePolicy::overview(const QList<SettingsDrawerRecentUseEntry>& entries,
                                                                        const QSet<QString>& validItemIDs, bool isExpanded,
                                                                        const QDateTime& now)
{
    const QList<SettingsDrawerRecentUseEntry> valid = SettingsDrawerRecentUseStore::validEntries(entries, validItemIDs);
    SettingsDrawerRecentUseOverview result;
    const qsizetype shown = isExpanded ? valid.size() : std::min<qsizetype>(valid.size(), kCollapsedCount);
    for (qsizetype i = 0; i < shown; ++i)
        result.itemIDs.append(valid[i].itemID);
    if (valid.size() <= kCollapsedCount)
        return result;
    result.expansion = SettingsDrawerRecentUseExpansionInfo{QStringLiteral("recent-used"), isExpanded,
                                                            int(valid.size()) - kCollapsedCount};
    if (isExpanded)
        result.subsections = timeSubsections(valid, now);
    return result;
}

} // namespace quaymark
