#include "Services/AppLibrary/Search/ApplicationSearchRunner.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

using namespace quaymark;

namespace {

std::shared_ptr<const ApplicationSearchService::Index> runnerIndex()
{
    QList<LaunchpadAppInfo> apps;
    for (const QString& name : {QStringLiteral("Mail"), QStringLiteral("Maps"), QStringLiteral("Music")}) {
        LaunchpadAppInfo app;
        app.id = QStringLiteral("bundle:") + name;
        app.name = name;
        apps.append(app);
    }
    return std::make_shared<const ApplicationSearchService::Index>(ApplicationSearchService::makeIndex(apps, {}));
}

QStringList names(const QList<LaunchpadAppInfo>& apps)
{
    QStringList found;
    for (const LaunchpadAppInfo& app : apps)
        found.append(app.name);
    return found;
}

bool pumpUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

TEST(ApplicationSearchRunner, OnlyTheNewestSearchRunsAndDelivers)
{
    QList<ApplicationSearchRunner::Job> held;
    ApplicationSearchRunner runner([&held](ApplicationSearchRunner::Job job) { held.append(std::move(job)); });
    const auto index = runnerIndex();
    QStringList delivered;
    runner.search(index, QStringLiteral("m"), [&](QList<LaunchpadAppInfo>) { delivered.append(QStringLiteral("m")); });
    // Its search has run and its answer is on the way when the next key comes: it is dropped.
    held.takeFirst()();
    runner.search(index, QStringLiteral("ma"), [&](QList<LaunchpadAppInfo> found) { delivered.append(names(found).join(u',')); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.isEmpty());
    held.takeFirst()();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, QStringList{QStringLiteral("Mail,Maps")});

    // A cancel drops an answer in flight; a search that is stale before it runs delivers nothing.
    runner.search(index, QStringLiteral("mu"), [&](QList<LaunchpadAppInfo>) { delivered.append(QStringLiteral("mu")); });
    held.takeFirst()();
    runner.cancel();
    runner.search(index, QStringLiteral("map"), [&](QList<LaunchpadAppInfo>) { delivered.append(QStringLiteral("map")); });
    runner.search(index, QStringLiteral("mail"), [&](QList<LaunchpadAppInfo> found) { delivered.append(names(found).join(u',')); });
    for (ApplicationSearchRunner::Job& job : held)
        job();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("Mail,Maps"), QStringLiteral("Mail")}));
}

TEST(ApplicationSearchRunner, SearchesOnThePoolAndAnswersOnItsOwnThread)
{
    ApplicationSearchRunner runner;
    std::optional<QStringList> found;
    QThread* answeredOn = nullptr;
    runner.search(runnerIndex(), QStringLiteral("music"), [&](QList<LaunchpadAppInfo> apps) {
        answeredOn = QThread::currentThread();
        found = names(apps);
    });
    ASSERT_TRUE(pumpUntil([&] { return found.has_value(); }));
    EXPECT_EQ(*found, QStringList{QStringLiteral("Music")});
    EXPECT_EQ(answeredOn, QThread::currentThread());
}

TEST(ApplicationSearchRunner, AnswersNothingOnceGone)
{
    int answers = 0;
    {
        ApplicationSearchRunner runner;
        runner.search(runnerIndex(), QStringLiteral("mail"), [&](QList<LaunchpadAppInfo>) { ++answers; });
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(answers, 0);
}
