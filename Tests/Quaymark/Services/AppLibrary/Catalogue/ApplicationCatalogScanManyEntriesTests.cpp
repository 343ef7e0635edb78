// A catalogue long enough to be read by several threads keeps the scan's order, its first-of-an-id
// rule and its batch dates exactly as one thread would.
#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"

#include "Quaymark/Services/AppLibrary/FakeApplicationCatalogue.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(ApplicationCatalogScanManyEntries, ReadersOnSeveralThreadsKeepTheScanOrderAndTheFirstOfEachID)
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    FakeApplicationCatalogue source;
    QList<FakeApplicationCatalogue::App> apps;
    QStringList expectedNames;
    for (int i = 0; i < 900; ++i) {
        // Every seventh entry repeats the id of the one before it: the earlier one stays.
        const int idNumber = i % 7 == 6 ? i - 1 : i;
        auto app = fakeCatalogueApp(QStringLiteral("org.example.App%1").arg(idNumber), QStringLiteral("App %1").arg(i), base.addDays(-i));
        app.entry.path = QStringLiteral("/apps/%1/org.example.App%2.desktop").arg(i).arg(idNumber);
        if (i % 11 == 0)
            app.facts.reset(); // left out, as a hidden entry is
        // The first 20 entries were put in place within seconds: a batch.
        if (i < 20)
            app.entry.addedAt = base.addSecs(i);
        apps << app;
    }
    QSet<QString> seen;
    for (int i = 0; i < 900; ++i) {
        const int idNumber = i % 7 == 6 ? i - 1 : i;
        if (i % 11 == 0 || seen.contains(QString::number(idNumber)))
            continue;
        seen.insert(QString::number(idNumber));
        expectedNames << QStringLiteral("App %1").arg(i);
    }
    source.setApps(apps);

    const LaunchpadAppCatalogSnapshot snapshot = ApplicationCatalogScan::scanApplicationCatalog(source, {});
    QStringList names;
    for (const LaunchpadAppRecord& record : snapshot.records)
        names << record.name;
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(source.factReads(), 900) << "each entry's facts are read once";
    EXPECT_EQ(snapshot.signature.apps.size(), 900);
    ASSERT_GT(snapshot.records.size(), 2);
    // The batch's entries are dated by their own file times, not by the batch's dates added.
    ASSERT_EQ(snapshot.records.at(0).name, QStringLiteral("App 1"));
    EXPECT_EQ(snapshot.records.at(0).installedAt, base.addDays(-1));
    EXPECT_EQ(snapshot.records.at(1).installedAt, base.addDays(-2));
}

} // namespace
} // namespace quaymark
