#include "Foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

using namespace quaymark;

TEST(NotificationCenter, DeliversByNameWithObjectAndUserInfo)
{
    NotificationCenter center;
    QObject context;
    QObject sender;
    QList<Notification> seen;
    center.observe("Quaymark.panelDidShow", &context, [&](const Notification& n) { seen << n; });

    center.post("Quaymark.panelDidHide", &sender);
    center.post("Quaymark.panelDidShow", &sender, {{"reason", "hover"}});

    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].name, "Quaymark.panelDidShow");
    EXPECT_EQ(seen[0].object, &sender);
    EXPECT_EQ(seen[0].userInfo.value("reason").toString(), "hover");
}

TEST(NotificationCenter, SenderFilterKeepsOtherSendersOut)
{
    NotificationCenter center;
    QObject context, wanted, other;
    int count = 0;
    center.observe("n", &context, [&](const Notification&) { ++count; }, &wanted);
    center.post("n", &other);
    center.post("n", &wanted);
    EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, ObserverGoesAwayWithItsContextOrOnRemoval)
{
    NotificationCenter center;
    int count = 0;
    auto context = std::make_unique<QObject>();
    center.observe("n", context.get(), [&](const Notification&) { ++count; });
    QObject kept;
    const auto id = center.observe("n", &kept, [&](const Notification&) { ++count; });
    EXPECT_EQ(center.observerCount("n"), 2);

    context.reset();
    EXPECT_EQ(center.observerCount("n"), 1);
    center.post("n");
    EXPECT_EQ(count, 1);

    center.removeObserver(id);
    center.post("n");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(center.observerCount("n"), 0);
}

TEST(NotificationCenter, HandlerMayRemoveAnotherObserverDuringDelivery)
{
    NotificationCenter center;
    QObject first, second;
    int secondCalls = 0;
    NotificationCenter::ObserverId secondId = 0;
    center.observe("n", &first, [&](const Notification&) { center.removeObserver(secondId); });
    secondId = center.observe("n", &second, [&](const Notification&) { ++secondCalls; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, PostFromAnotherThreadArrivesOnTheContextThread)
{
    NotificationCenter center;
    QObject context;
    QThread* deliveredOn = nullptr;
    center.observe("n", &context, [&](const Notification&) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> poster(QThread::create([&] { center.post("n"); }));
    poster->start();
    poster->wait();
    EXPECT_EQ(deliveredOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}
