#include "Views/Timeline/PanelTimelineGroups.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkLanguage.hpp"

namespace quaymark::PanelTimelineGroups {

namespace {

QDateTime inZone(const QDateTime& date, const QTimeZone& zone)
{
    return zone.isValid() ? date.toTimeZone(zone) : date.toLocalTime();
}

// Spaces and tabs only: a line break of a translation stays.
QString trimmedOfSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isSpace = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString dayPartTitle(DayPart part)
{
    const QString none;
    switch (part) {
    case DayPart::night:
        return trimmedOfSpaces(QuaymarkL10n::format(QStringLiteral("timeline.night"), QStringLiteral("%@ Night"), none));
    case DayPart::morning:
        return trimmedOfSpaces(QuaymarkL10n::format(QStringLiteral("timeline.morning"), QStringLiteral("%@ Morning"), none));
    case DayPart::afternoon:
        return trimmedOfSpaces(QuaymarkL10n::format(QStringLiteral("timeline.afternoon"), QStringLiteral("%@ Afternoon"), none));
    case DayPart::evening:
        return trimmedOfSpaces(QuaymarkL10n::format(QStringLiteral("timeline.evening"), QStringLiteral("%@ Evening"), none));
    }
    return QString();
}

} // namespace

DayPart dayPart(int hour)
{
    if (hour < 6)
        return DayPart::night;
    if (hour < 12)
        return DayPart::morning;
    if (hour < 18)
        return DayPart::afternoon;
    return DayPart::evening;
}

QString dayPartName(DayPart part)
{
    switch (part) {
    case DayPart::night:
        return QStringLiteral("night");
    case DayPart::morning:
        return QStringLiteral("morning");
    case DayPart::afternoon:
        return QStringLiteral("afternoon");
    case DayPart::evening:
        return QStringLiteral("evening");
    }
    return QString();
}

Day earlier()
{
    return Day{earlierID, QuaymarkL10n::string(QStringLiteral("timeline.earlier"), QStringLiteral("Earlier"))};
}

Day day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime local = inZone(date, zone);
    const QDate localDay = local.date();
    const QDateTime start = zone.isValid() ? localDay.startOfDay(zone) : localDay.startOfDay();
    // Whole seconds of the day's start; a day without a start (never seen in practice) falls back
    // to the date itself so the id stays stable.
    const qint64 dayNumber = (start.isValid() ? start : local).toSecsSinceEpoch();
    const QString id = QStringLiteral("day:") + QString::number(dayNumber);
    const QDate today = inZone(now, zone).date();
    if (localDay == today) {
        const DayPart part = dayPart(local.time().hour());
        const QString partID = id + QLatin1Char(':') + dayPartName(part);
        if (part == dayPart(inZone(now, zone).time().hour()))
            return Day{partID, QuaymarkL10n::string(QStringLiteral("timeline.recent"), QStringLiteral("Recent"))};
        return Day{partID, dayPartTitle(part)};
    }
    if (localDay == today.addDays(-1))
        return Day{id, QuaymarkL10n::string(QStringLiteral("timeline.yesterday"), QStringLiteral("Yesterday"))};
    return Day{id, weekdayTitle(localDay)};
}

QString weekdayTitle(const QDate& date, const std::optional<QLocale>& locale)
{
    const QLocale used = locale.value_or(QuaymarkLanguages::locale(QuaymarkLanguages::current()));
    return used.toString(date, QStringLiteral("dddd"));
}

} // namespace quaymark::PanelTimelineGroups
