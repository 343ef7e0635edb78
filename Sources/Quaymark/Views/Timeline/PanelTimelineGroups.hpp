#pragma once

#include "Models/Timeline/PanelTimelineGroup.hpp"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace quaymark {

// One line of a grouped time page: a day header, or the item at `item` of the group at `group`.
// Keys are unique within the page even when ids repeat (two closed tabs of one address, a day met
// again after another): the id followed by how often it occurred before.
struct PanelTimelineRow {
    enum class Kind { header, item };

    Kind kind = Kind::header;
    QString key;
    qsizetype group = 0;
    qsizetype item = -1;     // headers: -1
    QString title;           // headers
    double topSpacing = 0;   // headers: none above the first

    bool operator==(const PanelTimelineRow&) const = default;
};

// The day groups of the time list and of the recently closed page, and their titles. The calendar
// is the given time zone's; titles that depend on the time of day use `now`.
namespace PanelTimelineGroups {

inline const QString earlierID = QStringLiteral("earlier");
constexpr double headerMinimumHeight = 22;
constexpr double sectionSpacing = 10; // above every header but the first
constexpr double headerLineSpacing = 5;

enum class DayPart { night, morning, afternoon, evening };
DayPart dayPart(int hour);
QString dayPartName(DayPart part);

struct Day {
    QString id;
    QString title;
    bool operator==(const Day&) const = default;
};

// The group of an undated item.
Day earlier();
// The group of a date: today's parts of the day each on their own ("Recent" for the current one),
// "Yesterday", then weekday names.
Day day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The full weekday name in the interface language's locale (or the one given).
QString weekdayTitle(const QDate& date, const std::optional<QLocale>& locale = std::nullopt);

// Consecutive items of one day form one group, in the items' order; only the last group is
// compared, so a day met again after another opens a second group with the same id.
template <class Item, class DateOf>
QList<PanelTimelineGroup<Item>> groups(const QList<Item>& items, DateOf dateOf, const QDateTime& now,
                                       const QTimeZone& zone = QTimeZone::systemTimeZone())
{
    QList<PanelTimelineGroup<Item>> result;
    for (const Item& item : items) {
        const std::optional<QDateTime> date = dateOf(item);
        Day group = date ? day(*date, now, zone) : earlier();
        if (!result.isEmpty() && result.last().id == group.id) {
            result.last().entries.append(item);
            continue;
        }
        result.append(PanelTimelineGroup<Item>{std::move(group.id), std::move(group.title), {item}});
    }
    return result;
}

// The page's lines: each group's header, then its items.
template <class Item>
QList<PanelTimelineRow> rows(const QList<PanelTimelineGroup<Item>>& groups)
{
    QList<PanelTimelineRow> result;
    QHash<QString, int> headerCount;
    QHash<QString, int> itemCount;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const PanelTimelineGroup<Item>& group = groups[g];
        const int repeatedHeader = headerCount[group.id]++;
        result.append(PanelTimelineRow{PanelTimelineRow::Kind::header,
                                       QStringLiteral("day|") + group.id + QLatin1Char('|') + QString::number(repeatedHeader), g, -1,
                                       group.title, g == 0 ? 0 : sectionSpacing});
        for (qsizetype i = 0; i < group.entries.size(); ++i) {
            const QString& id = group.entries[i].id;
            const int repeated = itemCount[id]++;
            result.append(PanelTimelineRow{PanelTimelineRow::Kind::item, QStringLiteral("row|") + id + QLatin1Char('|') + QString::number(repeated),
                                           g, i, QString(), 0});
        }
    }
    return result;
}

} // namespace PanelTimelineGroups

} // namespace quaymark
