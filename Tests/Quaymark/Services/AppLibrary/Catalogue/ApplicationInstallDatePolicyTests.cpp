// Install dates: date-added values of a bulk batch are discounted.
#include "Services/AppLibrary/Catalogue/ApplicationInstallDatePolicy.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const QDateTime installBase = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

QList<std::optional<QDateTime>> datesEvery(const QList<qint64>& offsetsMs)
{
    QList<std::optional<QDateTime>> dates;
    for (qint64 offset : offsetsMs)
        dates << installBase.addMSecs(offset);
    return dates;
}

// The dates of a batch among those given, as the scan finds them: sorted first.
QSet<qint64> metadataAddedDatesToIgnore(const QList<std::optional<QDateTime>>& dates, int minimumBatchSize, Duration maximumGap)
{
    return ApplicationInstallDatePolicy::sortedAddedDatesToIgnore(ApplicationInstallDatePolicy::sortedAddedDates(dates),
                                                                  minimumBatchSize, maximumGap);
}

TEST(ApplicationInstallDatePolicy, ABatchIsAChainOfAtLeastEightDatesAtMostFiveSecondsApart)
{
    struct Case {
        const char* name;
        QList<qint64> offsets;
        int ignored;
    };
    const Case cases[] = {
        {"seven within a second", {0, 100, 200, 300, 400, 500, 600}, 0},
        {"eight each 4 s apart", {0, 4000, 8000, 12000, 16000, 20000, 24000, 28000}, 8},
        {"eight each exactly 5 s apart", {0, 5000, 10000, 15000, 20000, 25000, 30000, 35000}, 8},
        {"eight with a 5.5 s gap in the middle", {0, 1000, 2000, 3000, 8500, 9500, 10500, 11500}, 0},
        {"a batch of nine beside a lone date", {0, 1, 2, 3, 4, 5, 6, 7, 8, 900000}, 9},
        {"eight equal dates", {0, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(metadataAddedDatesToIgnore(datesEvery(c.offsets), 8, Duration(5000)).size(), c.ignored) << c.name;
    QList<std::optional<QDateTime>> withGaps = datesEvery({0, 1, 2, 3, 4, 5, 6, 7});
    withGaps.insert(3, std::nullopt);
    EXPECT_EQ(metadataAddedDatesToIgnore(withGaps, 8, Duration(5000)).size(), 8);
    EXPECT_TRUE(metadataAddedDatesToIgnore(datesEvery({0, 0, 0}), 1, Duration(5000)).isEmpty());
    EXPECT_TRUE(metadataAddedDatesToIgnore({}, 8, Duration(5000)).isEmpty());
}

TEST(ApplicationInstallDatePolicy, TheInstallDateFallsFromAddedToCreatedToModified)
{
    using ApplicationInstallDatePolicy::installDate;
    const QDateTime added = installBase, created = installBase.addDays(-2), modified = installBase.addDays(-5);
    EXPECT_EQ(installDate(false, added, created, modified), added);
    EXPECT_EQ(installDate(true, added, created, modified), created);
    EXPECT_EQ(installDate(true, added, std::nullopt, modified), modified);
    EXPECT_EQ(installDate(true, added, std::nullopt, std::nullopt), added);
    EXPECT_EQ(installDate(false, std::nullopt, created, modified), created);
    EXPECT_EQ(installDate(false, std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

} // namespace
} // namespace quaymark
