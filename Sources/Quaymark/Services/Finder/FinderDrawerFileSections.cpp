#include "Services/Finder/FinderDrawerFileSections.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"
#include "Services/Finder/FinderDrawerItemPrefetch.hpp"

#include <algorithm>
#include <vector>

namespace quaymark::FinderDrawerFileSections {

namespace {

constexpr qint64 kKilobyte = 1024;
constexpr qint64 kMegabyte = 1024 * kKilobyte;
constexpr qint64 kGigabyte = 1024 * kMegabyte;

// Titles of one pass: the fixed texts looked up once, today's date and the last month's title.
class SectionTitler {
public:
    explicit SectionTitler(const DateContext& context)
        : m_context(context)
    {
        // The day boundaries in the user's zone, worked out once: a date's title is then a
        // comparison of instants (calendar days, also across a change of the clocks).
        const QDate today = context.now.toTimeZone(context.zone).date();
        m_tomorrowStart = dayStart(today.addDays(1));
        m_todayStart = dayStart(today);
        m_yesterdayStart = dayStart(today.addDays(-1));
        m_last7Start = dayStart(today.addDays(-6));
        m_last30Start = dayStart(today.addDays(-29));
    }

    QString title(const FinderDrawerFileItem& item, FinderDrawerSortMode mode)
    {
        switch (mode) {
        case FinderDrawerSortMode::none:
        case FinderDrawerSortMode::name: return {};
        case FinderDrawerSortMode::kind:
            if (std::any_of(item.kind.cbegin(), item.kind.cend(), [](QChar c) { return !c.isSpace(); }))
                return item.kind;
            return cached(m_file, [] { return QuaymarkL10n::string(QStringLiteral("finder.kind.file"), QStringLiteral("File")); });
        case FinderDrawerSortMode::application: {
            const QString extension = FinderDrawerItemOrder::pathExtension(item).trimmed();
            if (extension.isEmpty())
                return cached(m_noExtension, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.noExtension"), QStringLiteral("No Extension")); });
            return QuaymarkL10n::format(QStringLiteral("finder.group.extension"), QStringLiteral("%@ Files"), extension.toUpper());
        }
        case FinderDrawerSortMode::lastOpened: return date(item.lastOpenedAt);
        case FinderDrawerSortMode::added: return date(item.addedAt);
        case FinderDrawerSortMode::modified: return date(item.modifiedAt);
        case FinderDrawerSortMode::created: return date(item.createdAt);
        case FinderDrawerSortMode::size: return sizeGroupTitle(item.fileSize);
        case FinderDrawerSortMode::tags: {
            const QString first = item.tagNames.isEmpty() ? QString() : item.tagNames.first().trimmed();
            if (!first.isEmpty())
                return first;
            return cached(m_noTags, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.noTags"), QStringLiteral("No Tags")); });
        }
        }
        return {};
    }

    QString date(const std::optional<QDateTime>& value)
    {
        if (!value || !value->isValid())
            return cached(m_noDate, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.noDate"), QStringLiteral("No Date")); });
        const qint64 at = value->toMSecsSinceEpoch();
        // Later than today counts as at most six days away.
        if (at >= m_tomorrowStart)
            return cached(m_last7, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.last7Days"), QStringLiteral("Last 7 Days")); });
        if (at >= m_todayStart)
            return cached(m_todayTitle, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.today"), QStringLiteral("Today")); });
        if (at >= m_yesterdayStart)
            return cached(m_yesterday, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.yesterday"), QStringLiteral("Yesterday")); });
        if (at >= m_last7Start)
            return cached(m_last7, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.last7Days"), QStringLiteral("Last 7 Days")); });
        if (at >= m_last30Start)
            return cached(m_last30, [] { return QuaymarkL10n::string(QStringLiteral("finder.group.last30Days"), QStringLiteral("Last 30 Days")); });
        // Sorted by date, neighbours share a month: its bounds and title are kept for the next item.
        if (at < m_monthStart || at >= m_monthEnd) {
            const QDate day = value->toTimeZone(m_context.zone).date();
            const QDate first(day.year(), day.month(), 1);
            m_monthStart = dayStart(first);
            m_monthEnd = dayStart(first.addMonths(1));
            m_monthTitle = monthYearTitle(day, m_context.language);
        }
        return m_monthTitle;
    }

private:
    // The title looked up once per pass.
    template <typename Lookup>
    static const QString& cached(std::optional<QString>& slot, Lookup lookup)
    {
        if (!slot)
            slot = lookup();
        return *slot;
    }

    qint64 dayStart(QDate day) const { return day.startOfDay(m_context.zone).toMSecsSinceEpoch(); }

    const DateContext& m_context;
    qint64 m_tomorrowStart = 0, m_todayStart = 0, m_yesterdayStart = 0, m_last7Start = 0, m_last30Start = 0;
    qint64 m_monthStart = 0, m_monthEnd = 0;
    QString m_monthTitle;
    std::optional<QString> m_file, m_noExtension, m_noTags, m_noDate, m_todayTitle, m_yesterday, m_last7, m_last30;
};

} // namespace

QString sectionID(FinderDrawerSortMode mode, qsizetype position, const QString& title)
{
    return FinderDrawerSortModes::identifier(mode) + u'-' + QString::number(position) + u'-' + title;
}

QString sizeGroupTitle(const std::optional<qint64>& bytes)
{
    if (!bytes)
        return QuaymarkL10n::string(QStringLiteral("finder.group.unknownSize"), QStringLiteral("Unknown Size"));
    if (*bytes >= kGigabyte)
        return QuaymarkL10n::string(QStringLiteral("finder.group.over1GB"), QStringLiteral("1 GB or More"));
    if (*bytes >= 100 * kMegabyte)
        return QStringLiteral("100 MB - 1 GB");
    if (*bytes >= 10 * kMegabyte)
        return QStringLiteral("10 MB - 100 MB");
    if (*bytes >= kMegabyte)
        return QStringLiteral("1 MB - 10 MB");
    if (*bytes >= 100 * kKilobyte)
        return QStringLiteral("100 KB - 1 MB");
    return QuaymarkL10n::string(QStringLiteral("finder.group.under100KB"), QStringLiteral("Less Than 100 KB"));
}

QString monthYearTitle(QDate date, QuaymarkLanguage language)
{
    if (language == QuaymarkLanguage::simplifiedChinese)
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China).toString(date, QStringLiteral("yyyy年M月"));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMMM yyyy"));
}

QString groupTitle(const FinderDrawerFileItem& item, FinderDrawerSortMode mode, const DateContext& context)
{
    return SectionTitler(context).title(item, mode);
}

namespace {

// The runs of equal titles along `order` (positions in `items`), each section's list made at its
// size and filled by `take`, which moves or copies an item out.
template <typename Take>
QList<FinderDrawerFileSection> cutSections(const QList<FinderDrawerFileItem>& items, const std::vector<qsizetype>& order,
                                           FinderDrawerSortMode mode, const DateContext& context, Take take)
{
    struct Run {
        size_t first = 0;
        qsizetype count = 0;
        QString title;
    };
    std::vector<Run> runs;
    SectionTitler titler(context);
    for (size_t i = 0; i < order.size(); ++i) {
        QString title = titler.title(items[order[i]], mode);
        if (!runs.empty() && runs.back().title == title)
            ++runs.back().count;
        else
            runs.push_back(Run{i, 1, std::move(title)});
    }
    QList<FinderDrawerFileSection> out;
    out.reserve(qsizetype(runs.size()));
    for (Run& run : runs) {
        QList<FinderDrawerFileItem> sectionItems;
        sectionItems.reserve(run.count);
        for (size_t i = run.first; i < run.first + size_t(run.count); ++i) {
            if (i + FinderDrawerItemPrefetch::distance < order.size())
                FinderDrawerItemPrefetch::sharedParts(items[order[i + FinderDrawerItemPrefetch::distance]]);
            sectionItems.append(take(order[i]));
        }
        out.append(FinderDrawerFileSection{sectionID(mode, out.size(), run.title), std::move(run.title), std::move(sectionItems)});
    }
    return out;
}

} // namespace

QList<FinderDrawerFileSection> sections(QList<FinderDrawerFileItem> sortedItems, FinderDrawerSortMode mode,
                                        const DateContext& context)
{
    if (mode == FinderDrawerSortMode::none || mode == FinderDrawerSortMode::name)
        return {FinderDrawerFileSection{untitledID, QString(), std::move(sortedItems)}};
    std::vector<qsizetype> order(size_t(sortedItems.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    sortedItems.detach();
    return cutSections(std::as_const(sortedItems), order, mode, context,
                       [&sortedItems](qsizetype i) { return std::move(sortedItems[i]); });
}

QList<FinderDrawerFileSection> sortedSections(const QList<FinderDrawerFileItem>& items, FinderDrawerSortMode mode,
                                              const DateContext& context)
{
    if (mode == FinderDrawerSortMode::none || mode == FinderDrawerSortMode::name)
        return {FinderDrawerFileSection{untitledID, QString(), FinderDrawerItemOrder::sorted(items, mode)}};
    // Straight from the listing into the sections: each item copied once.
    return cutSections(items, FinderDrawerItemOrder::sortedOrder(items, mode), mode, context,
                       [&items](qsizetype i) -> const FinderDrawerFileItem& { return items[i]; });
}

} // namespace quaymark::FinderDrawerFileSections
