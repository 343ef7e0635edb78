#include "Services/AppLibrary/Search/ApplicationSearchIndexer.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

using namespace quaymark;

namespace {

LaunchpadAppInfo indexedApp(const QString& name)
{
    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:") + name;
    app.name = name;
    return app;
}

bool pumpEventsUntilIndexed(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

TEST(ApplicationSearchIndexer, DeliversOnlyTheNewestIndexOnItsOwnThread)
{
    ApplicationSearchIndexer indexer;
    int older = 0;
    std::optional<ApplicationSearchService::Index> newest;
    QThread* deliveredOn = nullptr;
    indexer.build({indexedApp(QStringLiteral("Old"))}, {}, [&](ApplicationSearchService::Index) { ++older; });
    indexer.build({indexedApp(QStringLiteral("Terminal")), indexedApp(QStringLiteral("Files"))},
                  {{QStringLiteral("bundle:Files"), QStringLiteral("nautilus")}}, [&](ApplicationSearchService::Index index) {
                      deliveredOn = QThread::currentThread();
                      newest = std::move(index);
                  });
    ASSERT_TRUE(pumpEventsUntilIndexed([&] { return newest.has_value(); }));
    EXPECT_EQ(older, 0);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    ASSERT_EQ(newest->size(), 2);
    EXPECT_EQ(newest->search(QStringLiteral("nautilus")).front().name, QStringLiteral("Files"));
}

TEST(ApplicationSearchIndexer, DeliversNothingOnceGone)
{
    int delivered = 0;
    {
        ApplicationSearchIndexer indexer;
        indexer.build({indexedApp(QStringLiteral("Terminal"))}, {}, [&](ApplicationSearchService::Index) { ++delivered; });
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 0);
}
