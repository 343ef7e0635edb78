#include "Views/Timeline/PanelTimelineGroups.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkLanguage.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// The interface language may not be English where the tests run: English texts are checked in
// English, and the table's own text otherwise.
QString groupsText(const char* key, const char* english)
{
    if (QuaymarkLanguages::current() == QuaymarkLanguage::english)
        return QString::fromUtf8(english);
    return QuaymarkL10n::string(QString::fromLatin1(key), QString::fromUtf8(english));
}

QString partText(const char* key, const char* englishTitle)
{
    if (QuaymarkLanguages::current() == QuaymarkLanguage::english)
        return QString::fromUtf8(englishTitle);
    return QuaymarkL10n::format(QString::fromLatin1(key), QStringLiteral("%@"), QString()).trimmed();
}

QString dayID(const QDate& date, const QTimeZone& zone)
{
    return QStringLiteral("day:") + QString::number(QDateTime(date, QTime(0, 0), zone).toSecsSinceEpoch());
}

const QTimeZone groupsZone{QByteArrayLiteral("Europe/Berlin")};
const QDate groupsToday(2026, 3, 12); // a Thursday

struct DayCase {
    const char* name;
    QTime now;
    int daysAgo;
    QTime at;
    const char* part;     // "" for a whole day
    const char* key;      // "" for a weekday name
    const char* english;
    bool isPart = false;  // a part of today's, titled by its format
};

class PanelTimelineDay : public ::testing::TestWithParam<DayCase> {};

TEST_P(PanelTimelineDay, TodaysPartsYesterdayAndWeekdays)
{
    const DayCase& c = GetParam();
    const QDateTime now(groupsToday, c.now, groupsZone);
    const QDate date = groupsToday.addDays(-c.daysAgo);
    const PanelTimelineGroups::Day day
        = PanelTimelineGroups::day(QDateTime(date, c.at, groupsZone).toUTC(), now.toUTC(), groupsZone);
    QString id = dayID(date, groupsZone);
    if (*c.part)
        id += QLatin1Char(':') + QString::fromLatin1(c.part);
    EXPECT_EQ(day.id, id);
    QString title;
    if (!*c.key)
        title = PanelTimelineGroups::weekdayTitle(date);
    else
        title = c.isPart ? partText(c.key, c.english) : groupsText(c.key, c.english);
    EXPECT_EQ(day.title, title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelTimelineDay,
    ::testing::Values(
        DayCase{"sameAfternoon", QTime(14, 0), 0, QTime(13, 59), "afternoon", "timeline.recent", "Recent"},
        DayCase{"thisMorning", QTime(14, 0), 0, QTime(11, 59), "morning", "timeline.morning", "Morning", true},
        DayCase{"nightSeenAtDawn", QTime(5, 59), 0, QTime(0, 30), "night", "timeline.recent", "Recent"},
        DayCase{"nightSeenInTheMorning", QTime(6, 0), 0, QTime(0, 30), "night", "timeline.night", "Night", true},
        DayCase{"laterToday", QTime(14, 0), 0, QTime(18, 0), "evening", "timeline.evening", "Evening", true},
        DayCase{"afternoonSeenInTheEvening", QTime(23, 59), 0, QTime(12, 0), "afternoon", "timeline.afternoon",
                "Afternoon", true},
        DayCase{"justBeforeMidnight", QTime(0, 0, 30), 1, QTime(23, 59, 50), "", "timeline.yesterday", "Yesterday"},
        DayCase{"justAfterMidnight", QTime(0, 0, 30), 0, QTime(0, 0, 10), "night", "timeline.recent", "Recent"},
        DayCase{"twoDaysAgo", QTime(14, 0), 2, QTime(9, 0), "", "", ""}),
    [](const ::testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

TEST(PanelTimelineGroups, TheSameMomentFallsOnTheDayOfTheGivenZone)
{
    const QDateTime item(QDate(2026, 3, 12), QTime(23, 30), QTimeZone::utc());
    const QDateTime now(QDate(2026, 3, 13), QTime(0, 30), QTimeZone::utc());
    struct {
        const char* zone;
        QDate localDay;
        const char* part;
    } cases[] = {{"UTC", QDate(2026, 3, 12), ""},                            // yesterday there
                 {"Asia/Shanghai", QDate(2026, 3, 13), ":morning"},          // 07:30, now 08:30
                 {"America/Los_Angeles", QDate(2026, 3, 12), ":afternoon"}}; // 16:30, now 17:30
    for (const auto& c : cases) {
        const QTimeZone zone{QByteArray(c.zone)};
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const auto day = PanelTimelineGroups::day(item, now, zone);
        EXPECT_EQ(day.id, dayID(c.localDay, zone) + QString::fromLatin1(c.part)) << c.zone;
    }
    EXPECT_EQ(PanelTimelineGroups::day(item, now, QTimeZone::utc()).title, groupsText("timeline.yesterday", "Yesterday"));
    EXPECT_EQ(PanelTimelineGroups::day(item, now, QTimeZone(QByteArrayLiteral("Asia/Shanghai"))).title,
              groupsText("timeline.recent", "Recent"));
}

TEST(PanelTimelineGroups, ADayOfAClockChangeIsOneGroupFromItsMidnight)
{
    // 29 March 2026: Berlin skips from 02:00 to 03:00.
    const QDate change(2026, 3, 29);
    const QDateTime now(change.addDays(2), QTime(12, 0), groupsZone);
    const auto early = PanelTimelineGroups::day(QDateTime(change, QTime(1, 30), groupsZone), now, groupsZone);
    const auto late = PanelTimelineGroups::day(QDateTime(change, QTime(23, 30), groupsZone), now, groupsZone);
    EXPECT_EQ(early.id, late.id);
    EXPECT_EQ(early.id, QStringLiteral("day:") + QString::number(QDateTime(change, QTime(0, 0), groupsZone).toSecsSinceEpoch()));
}

TEST(PanelTimelineGroups, WeekdayTitlesFollowTheLocale)
{
    EXPECT_EQ(PanelTimelineGroups::weekdayTitle(groupsToday, QLocale(QLocale::English)), QStringLiteral("Thursday"));
    EXPECT_EQ(PanelTimelineGroups::weekdayTitle(groupsToday, QLocale(QLocale::Chinese, QLocale::China)),
              QString::fromUtf8("星期四"));
}

struct GroupItem {
    QString id;
    std::optional<QDateTime> date;
};

TEST(PanelTimelineGroups, ConsecutiveItemsOfADayShareAGroupAndUndatedOnesAreEarlier)
{
    const QDateTime now(groupsToday, QTime(14, 0), groupsZone);
    const auto at = [&](int daysAgo, int hour) { return QDateTime(groupsToday.addDays(-daysAgo), QTime(hour, 0), groupsZone); };
    const QList<GroupItem> items{{QStringLiteral("a"), at(0, 13)}, {QStringLiteral("b"), at(0, 12)},
                                 {QStringLiteral("c"), at(0, 9)},  {QStringLiteral("d"), at(3, 9)},
                                 {QStringLiteral("e"), at(3, 8)},  {QStringLiteral("f"), std::nullopt},
                                 {QStringLiteral("g"), std::nullopt}};
    const auto groups = PanelTimelineGroups::groups(items, [](const GroupItem& item) { return item.date; }, now, groupsZone);
    QStringList shape;
    for (const auto& group : groups) {
        QStringList ids;
        for (const auto& item : group.entries)
            ids.append(item.id);
        shape.append(ids.join(QLatin1Char(',')));
    }
    EXPECT_EQ(shape, (QStringList{"a,b", "c", "d,e", "f,g"}));
    EXPECT_EQ(groups.last().id, PanelTimelineGroups::earlierID);
    EXPECT_EQ(groups.last().title, groupsText("timeline.earlier", "Earlier"));
    EXPECT_EQ(groups.at(2).title, PanelTimelineGroups::weekdayTitle(groupsToday.addDays(-3)));
}

TEST(PanelTimelineGroups, RowsHaveUniqueKeysWhenDaysAndIDsRepeat)
{
    const QDateTime now(groupsToday, QTime(14, 0), groupsZone);
    const QDateTime monday(groupsToday.addDays(-3), QTime(9, 0), groupsZone);
    // Unsorted: Monday, yesterday, Monday again; two closed tabs of one address.
    const QList<GroupItem> items{{QStringLiteral("tab:https://a/?q=%201"), monday},
                                 {QStringLiteral("tab:https://b/"), monday.addDays(2)},
                                 {QStringLiteral("tab:https://a/?q=%201"), monday.addSecs(-60)}};
    const auto groups = PanelTimelineGroups::groups(items, [](const GroupItem& item) { return item.date; }, now, groupsZone);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.first().id, groups.last().id) << "the same day met again opens a second group";

    const QList<PanelTimelineRow> rows = PanelTimelineGroups::rows(groups);
    ASSERT_EQ(rows.size(), 6);
    QSet<QString> keys;
    for (const PanelTimelineRow& row : rows)
        keys.insert(row.key);
    EXPECT_EQ(keys.size(), rows.size());
    EXPECT_EQ(rows.at(1).key, QStringLiteral("row|tab:https://a/?q=%201|0")) << "an address is taken as it is";
    EXPECT_EQ(rows.at(5).key, QStringLiteral("row|tab:https://a/?q=%201|1"));
    EXPECT_EQ(rows.at(0).kind, PanelTimelineRow::Kind::header);
    EXPECT_EQ(rows.at(0).topSpacing, 0);
    EXPECT_EQ(rows.at(4).kind, PanelTimelineRow::Kind::header);
    EXPECT_EQ(rows.at(4).topSpacing, PanelTimelineGroups::sectionSpacing) << "a repeated first day is not first";
    EXPECT_EQ(rows.at(5).group, 2);
    EXPECT_EQ(rows.at(5).item, 0);

    // A row keeps its key when an item of another id comes in front of it.
    QList<GroupItem> more = items;
    more.prepend({QStringLiteral("thread:new"), now});
    const QList<PanelTimelineRow> after
        = PanelTimelineGroups::rows(PanelTimelineGroups::groups(more, [](const GroupItem& item) { return item.date; }, now, groupsZone));
    EXPECT_EQ(after.at(3).key, rows.at(1).key);
}

} // namespace
} // namespace quaymark
