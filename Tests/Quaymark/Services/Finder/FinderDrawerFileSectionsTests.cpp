#include "Services/Finder/FinderDrawerFileSections.hpp"

#include "Foundation/Clock.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace file_sections_tests {

using Mode = FinderDrawerSortMode;
using Context = FinderDrawerFileSections::DateContext;

const QTimeZone kShanghai("Asia/Shanghai");
const QTimeZone kNewYork("America/New_York");

QDateTime local(const QTimeZone& zone, int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone);
}

Context contextAt(const ManualClock& clock, const QTimeZone& zone, QuaymarkLanguage language = QuaymarkLanguage::english)
{
    return Context{clock.now(), zone, language};
}

FinderDrawerFileItem sectionItem(const QString& name)
{
    FinderDrawerFileItem item;
    item.name = name;
    item.url = QUrl::fromLocalFile(QStringLiteral("/f/") + name);
    item.id = item.url.toLocalFile();
    return item;
}

// The section title of an item modified at that date.
QString dateTitle(const std::optional<QDateTime>& date, const Context& context)
{
    FinderDrawerFileItem item = sectionItem(QStringLiteral("dated"));
    item.modifiedAt = date;
    return FinderDrawerFileSections::groupTitle(item, FinderDrawerSortMode::modified, context);
}

TEST(FinderDrawerFileSections, DateTitlesCountCalendarDaysAcrossMidnightAndMonthEnds)
{
    struct Case {
        const char* name;
        QDateTime now;
        std::optional<QDateTime> date;
        const char* expected;
    };
    const QTimeZone& z = kShanghai;
    const Case cases[] = {
        {"no date", local(z, 2026, 3, 1), std::nullopt, "No Date"},
        {"a minute after midnight, a minute before it is yesterday", local(z, 2026, 3, 1, 0, 1), local(z, 2026, 2, 28, 23, 59), "Yesterday"},
        {"midnight itself is today", local(z, 2026, 3, 1, 0, 1), local(z, 2026, 3, 1, 0, 0), "Today"},
        {"late tonight is today", local(z, 2026, 3, 1, 0, 1), local(z, 2026, 3, 1, 23, 59), "Today"},
        {"the same instant written in UTC counts in the local day", local(z, 2026, 3, 1, 7, 0),
         QDateTime(QDate(2026, 2, 28), QTime(16, 30), QTimeZone::utc()), "Today"},
        {"two days back", local(z, 2026, 3, 1), local(z, 2026, 2, 27), "Last 7 Days"},
        {"six days back", local(z, 2026, 3, 1), local(z, 2026, 2, 23, 0, 0), "Last 7 Days"},
        {"exactly seven calendar days back", local(z, 2026, 3, 1, 0, 1), local(z, 2026, 2, 22, 23, 59), "Last 30 Days"},
        {"29 days back", local(z, 2026, 3, 1), local(z, 2026, 1, 31), "Last 30 Days"},
        {"30 days back goes under its month", local(z, 2026, 3, 1), local(z, 2026, 1, 30), "January 2026"},
        {"last year's December", local(z, 2026, 1, 15), local(z, 2025, 12, 1), "December 2025"},
        {"New Year's Day, New Year's Eve is yesterday", local(z, 2027, 1, 1, 0, 5), local(z, 2026, 12, 31, 23, 55), "Yesterday"},
        {"leap day, the 28th is yesterday", local(z, 2028, 2, 29, 8), local(z, 2028, 2, 28, 20), "Yesterday"},
        {"a date later than today", local(z, 2026, 3, 1), local(z, 2026, 3, 9), "Last 7 Days"},
        {"far in the future", local(z, 2026, 3, 1), local(z, 2031, 3, 9), "Last 7 Days"},
    };
    for (const Case& c : cases) {
        ManualClock clock(c.now);
        EXPECT_EQ(dateTitle(c.date, contextAt(clock, z)), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(FinderDrawerFileSections, DaysAreCalendarDaysAlsoWhenTheClocksChange)
{
    // New York skips 02:00 on 8 March 2026: that day has 23 hours.
    ManualClock clock(local(kNewYork, 2026, 3, 9, 0, 10));
    EXPECT_EQ(dateTitle(local(kNewYork, 2026, 3, 8, 0, 20), contextAt(clock, kNewYork)), "Yesterday");
    EXPECT_EQ(dateTitle(local(kNewYork, 2026, 3, 9, 0, 0), contextAt(clock, kNewYork)), "Today");
    // The clock moves on past midnight: what was today is yesterday.
    clock.advance(seconds(24 * 3600));
    EXPECT_EQ(dateTitle(local(kNewYork, 2026, 3, 9, 0, 0), contextAt(clock, kNewYork)), "Yesterday");
}

TEST(FinderDrawerFileSections, MonthTitlesAreInTheInterfaceLanguage)
{
    struct Case {
        QDate date;
        QuaymarkLanguage language;
        const char* expected;
    };
    const Case cases[] = {{QDate(2025, 12, 31), QuaymarkLanguage::english, "December 2025"},
                          {QDate(2025, 12, 31), QuaymarkLanguage::simplifiedChinese, "2025年12月"},
                          {QDate(2024, 2, 29), QuaymarkLanguage::english, "February 2024"},
                          {QDate(2024, 2, 29), QuaymarkLanguage::simplifiedChinese, "2024年2月"}};
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerFileSections::monthYearTitle(c.date, c.language), QString::fromUtf8(c.expected)) << c.expected;
    ManualClock clock(local(kShanghai, 2026, 3, 1));
    EXPECT_EQ(dateTitle(local(kShanghai, 2025, 7, 4),
                                                       contextAt(clock, kShanghai, QuaymarkLanguage::simplifiedChinese)),
              QString::fromUtf8("2025年7月"));
}

TEST(FinderDrawerFileSections, SizeTitlesFollowThe1024Thresholds)
{
    struct Case {
        std::optional<qint64> bytes;
        const char* expected;
    };
    const Case cases[] = {{std::nullopt, "Unknown Size"},      {-5, "Less Than 100 KB"},         {0, "Less Than 100 KB"},
                          {102399, "Less Than 100 KB"},        {102400, "100 KB - 1 MB"},        {1048575, "100 KB - 1 MB"},
                          {1048576, "1 MB - 10 MB"},           {10485759, "1 MB - 10 MB"},       {10485760, "10 MB - 100 MB"},
                          {104857599, "10 MB - 100 MB"},       {104857600, "100 MB - 1 GB"},     {1073741823, "100 MB - 1 GB"},
                          {1073741824, "1 GB or More"},        {qint64(1) << 50, "1 GB or More"}};
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerFileSections::sizeGroupTitle(c.bytes), QString::fromUtf8(c.expected)) << c.bytes.value_or(-1);
}

TEST(FinderDrawerFileSections, KindExtensionAndTagTitles)
{
    ManualClock clock;
    const Context context = contextAt(clock, kShanghai);
    struct Case {
        const char* name;
        Mode mode;
        FinderDrawerFileItem item;
        const char* expected;
    };
    auto with = [](const char* name, auto set) {
        FinderDrawerFileItem item = sectionItem(QString::fromUtf8(name));
        set(item);
        return item;
    };
    const Case cases[] = {
        {"a kind is kept untrimmed", Mode::kind, with("a", [](auto& i) { i.kind = " PDF document"; }), " PDF document"},
        {"an empty kind is a file", Mode::kind, with("a", [](auto& i) { i.kind = ""; }), "File"},
        {"a blank kind is a file", Mode::kind, with("a", [](auto& i) { i.kind = " \n\t"; }), "File"},
        {"an extension in upper case", Mode::application, with("report.pdf", [](auto&) {}), "PDF Files"},
        {"the last extension", Mode::application, with("archive.tar.gz", [](auto&) {}), "GZ Files"},
        {"no extension", Mode::application, with("Makefile", [](auto&) {}), "No Extension"},
        {"a hidden name has no extension", Mode::application, with(".profile", [](auto&) {}), "No Extension"},
        {"the first tag trimmed", Mode::tags, with("a", [](auto& i) { i.tagNames = {" Work ", "Home"}; }), "Work"},
        {"a blank first tag is no tags", Mode::tags, with("a", [](auto& i) { i.tagNames = {"  ", "Home"}; }), "No Tags"},
        {"no tags", Mode::tags, with("a", [](auto&) {}), "No Tags"},
        {"name mode has no title", Mode::name, with("a", [](auto&) {}), ""},
        {"a size title", Mode::size, with("a", [](auto& i) { i.fileSize = 2048; }), "Less Than 100 KB"},
        {"an added date", Mode::added, with("a", [&](auto& i) { i.addedAt = clock.now(); }), "Today"},
        {"last opened missing", Mode::lastOpened, with("a", [&](auto& i) { i.modifiedAt = clock.now(); }), "No Date"},
        {"created yesterday", Mode::created, with("a", [&](auto& i) { i.createdAt = clock.now().addDays(-1); }), "Yesterday"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerFileSections::groupTitle(c.item, c.mode, context), QString::fromUtf8(c.expected)) << c.name;
}

TEST(FinderDrawerFileSections, AnEmptyFolderHasOneUntitledSectionOnlyUnderNoneAndName)
{
    ManualClock clock;
    const Context context = contextAt(clock, kShanghai);
    for (Mode mode : FinderDrawerSortModes::allCases) {
        const QList<FinderDrawerFileSection> sections = FinderDrawerFileSections::sections({}, mode, context);
        if (mode == Mode::none || mode == Mode::name)
            EXPECT_EQ(sections, QList<FinderDrawerFileSection>({{"all", "", {}}}));
        else
            EXPECT_TRUE(sections.isEmpty()) << FinderDrawerSortModes::identifier(mode).toStdString();
    }
}

TEST(FinderDrawerFileSections, SortedByDateTheSectionsRunFromTodayBackToTheMonths)
{
    ManualClock clock(local(kShanghai, 2026, 5, 20, 9));
    QList<FinderDrawerFileItem> items;
    const std::pair<const char*, std::optional<int>> ages[] = {
        {"three days", 3}, {"last year", 400}, {"today", 0}, {"undated", std::nullopt}, {"twenty days", 20},
        {"tomorrow", -1}, {"also last year", 401}, {"two months", 60}};
    for (const auto& [name, daysAgo] : ages) {
        FinderDrawerFileItem item = sectionItem(QString::fromUtf8(name));
        if (daysAgo)
            item.modifiedAt = clock.now().addDays(-*daysAgo);
        items.append(item);
    }
    const auto sections = FinderDrawerFileSections::sections(FinderDrawerItemOrder::sorted(items, Mode::modified), Mode::modified,
                                                             contextAt(clock, kShanghai));
    QStringList shown;
    for (const FinderDrawerFileSection& section : sections) {
        QStringList names;
        for (const FinderDrawerFileItem& item : section.items)
            names.append(item.name);
        shown.append(section.id + u':' + names.join(u','));
    }
    EXPECT_EQ(shown, QStringList({"modified-0-Last 7 Days:tomorrow", "modified-1-Today:today", "modified-2-Last 7 Days:three days",
                                  "modified-3-Last 30 Days:twenty days", "modified-4-March 2026:two months",
                                  "modified-5-April 2025:last year,also last year", "modified-6-No Date:undated"}));
}

TEST(FinderDrawerFileSections, ApartRunsOfOneTitleAreTwoSectionsWithTheirOwnIdentities)
{
    ManualClock clock;
    // Tags sort by all names joined, the title takes only the first: a tag named "A,B" sorts
    // between two items whose first tag is "A".
    auto tagged = [](const char* name, QStringList tags) {
        FinderDrawerFileItem item = sectionItem(QString::fromUtf8(name));
        item.tagNames = std::move(tags);
        return item;
    };
    const QList<FinderDrawerFileItem> items{tagged("c", {"A", "C"}), tagged("b", {"A,B"}), tagged("a", {"A", "A"})};
    const auto sorted = FinderDrawerItemOrder::sorted(items, Mode::tags);
    const auto sections = FinderDrawerFileSections::sections(sorted, Mode::tags, contextAt(clock, kShanghai));
    QStringList ids;
    for (const FinderDrawerFileSection& section : sections)
        ids.append(section.id);
    EXPECT_EQ(ids, QStringList({"tags-0-A", "tags-1-A,B", "tags-2-A"}));
}

} // namespace file_sections_tests
} // namespace quaymark
