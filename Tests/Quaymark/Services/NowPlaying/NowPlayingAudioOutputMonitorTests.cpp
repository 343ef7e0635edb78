#include "Services/NowPlaying/AudioOutputActivityMonitor.hpp"

#include "Platform/ListenerTable.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include <gtest/gtest.h>

#include <QHash>

#include <mutex>

// The audio-output monitor over a fake sound system: one registration however often it starts,
// nothing bound without a default device, and the running listener following the default device.

namespace quaymark {
namespace {

class FakeAudio final : public platform::AudioActivity {
public:
    std::optional<QString> defaultOutputDevice() override
    {
        std::lock_guard lock(m_lock);
        ++reads;
        return m_default;
    }
    std::optional<bool> isRunningSomewhere(const QString& device) override
    {
        std::lock_guard lock(m_lock);
        ++reads;
        return m_running.contains(device) ? std::optional(m_running.value(device)) : std::nullopt;
    }
    ListenerID addDefaultDeviceListener(std::function<void()> listener) override
    {
        return listeners.add(QString(), std::move(listener));
    }
    ListenerID addRunningListener(const QString& device, std::function<void()> listener) override
    {
        return listeners.add(device, std::move(listener));
    }
    void removeListener(ListenerID id) override { listeners.remove(id); }

    void setDefault(std::optional<QString> device)
    {
        {
            std::lock_guard lock(m_lock);
            m_default = std::move(device);
        }
        listeners.notify(QString());
    }
    void setRunning(const QString& device, bool running)
    {
        {
            std::lock_guard lock(m_lock);
            m_running.insert(device, running);
        }
        listeners.notify(device);
    }
    int reads = 0; // guarded by m_lock
    int readCount()
    {
        std::lock_guard lock(m_lock);
        return reads;
    }
    platform::ListenerTable listeners;

private:
    std::mutex m_lock;
    std::optional<QString> m_default;
    QHash<QString, bool> m_running;
};

class AudioOutputActivityMonitorTest : public ::testing::Test {
protected:
    void start(std::optional<QString> device)
    {
        audio->setDefault(std::move(device));
        monitor = std::make_unique<AudioOutputActivityMonitor>(audio, [this](bool running) {
            std::lock_guard lock(reportLock);
            reports.append(running);
        });
        monitor->start();
    }
    QList<bool> reported()
    {
        std::lock_guard lock(reportLock);
        return reports;
    }
    // The monitor's queue has caught up: it reads the fake once per step it runs.
    bool settled(int readsAtLeast) { return ::waitUntil([&] { return audio->readCount() >= readsAtLeast; }); }
    int count(const QString& topic) { return int(audio->listeners.topics().count(topic)); }

    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::mutex reportLock;
    QList<bool> reports;
    std::unique_ptr<AudioOutputActivityMonitor> monitor;
};

TEST_F(AudioOutputActivityMonitorTest, StartingTwiceRegistersOnceAndReportsNothingAtStart)
{
    audio->setRunning(QStringLiteral("speakers"), true); // already playing
    start(QStringLiteral("speakers"));
    monitor->start();
    ASSERT_TRUE(::waitUntil([&] { return count(QStringLiteral("speakers")) == 1; }));
    EXPECT_EQ(count(QString()), 1);
    monitor->start();
    audio->setRunning(QStringLiteral("speakers"), false);
    ASSERT_TRUE(::waitUntil([&] { return reported().size() == 1; }));
    EXPECT_EQ(reported(), QList<bool>{false});
    EXPECT_EQ(count(QString()), 1);
    EXPECT_EQ(count(QStringLiteral("speakers")), 1);
}

TEST_F(AudioOutputActivityMonitorTest, WithoutADefaultDeviceNothingIsBoundUntilOneAppears)
{
    start(std::nullopt);
    ASSERT_TRUE(settled(1));
    audio->setRunning(QStringLiteral("speakers"), true);
    EXPECT_EQ(count(QStringLiteral("speakers")), 0);
    audio->setDefault(QStringLiteral("speakers"));
    ASSERT_TRUE(::waitUntil([&] { return count(QStringLiteral("speakers")) == 1; }));
    EXPECT_TRUE(reported().isEmpty());
    audio->setRunning(QStringLiteral("speakers"), false);
    ASSERT_TRUE(::waitUntil([&] { return reported().size() == 1; }));
    EXPECT_EQ(reported(), QList<bool>{false});
}

TEST_F(AudioOutputActivityMonitorTest, SwitchingDevicesMovesTheRunningListener)
{
    audio->setRunning(QStringLiteral("speakers"), false);
    audio->setRunning(QStringLiteral("headphones"), false);
    start(QStringLiteral("speakers"));
    ASSERT_TRUE(::waitUntil([&] { return count(QStringLiteral("speakers")) == 1; }));
    audio->setDefault(QStringLiteral("headphones"));
    ASSERT_TRUE(::waitUntil([&] { return count(QStringLiteral("headphones")) == 1; }));
    EXPECT_EQ(count(QStringLiteral("speakers")), 0);

    audio->setRunning(QStringLiteral("speakers"), true); // the old device: no listener, no report
    audio->setRunning(QStringLiteral("headphones"), true);
    ASSERT_TRUE(::waitUntil([&] { return !reported().isEmpty(); }));
    const int readsBefore = audio->readCount();
    // A change event that changed nothing reports nothing.
    audio->listeners.notify(QStringLiteral("headphones"));
    ASSERT_TRUE(settled(readsBefore + 1));
    audio->setRunning(QStringLiteral("headphones"), false);
    ASSERT_TRUE(::waitUntil([&] { return reported().size() == 2; }));
    EXPECT_EQ(reported(), (QList<bool>{true, false}));
}

} // namespace
} // namespace quaymark
