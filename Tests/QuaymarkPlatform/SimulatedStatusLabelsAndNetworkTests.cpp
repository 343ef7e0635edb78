#include "Simulated/DesktopFixture.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/SimulatedNetworkConfigurationTool.hpp"
#include "Simulated/Accessibility/SimulatedStatusLabels.hpp"

#include <gtest/gtest.h>

#include <QThread>

using namespace quaymark::platform;

namespace {

const QByteArray desktopJson = R"({
  "format": "quaymark.desktop",
  "displays": [{"id": 1, "frame": [0, 0, 1440, 900], "visibleFrame": [0, 25, 1440, 850], "primary": true,
                "spaces": [{"id": 1, "type": "user"}]}],
  "applications": [
    {"name": "Chat", "bundleIdentifier": "com.example.chat", "pid": 10, "statusLabel": "3",
     "windows": [{"number": 1, "title": "General", "bounds": [10, 40, 800, 600]}]},
    {"name": "Mail", "bundleIdentifier": "com.example.mail", "statusLabel": "12"}
  ],
  "networkServices": [{"name": "Shadowrocket", "bundleIdentifier": "com.example.vpn", "connected": true}]
})";

std::shared_ptr<SimulatedDesktop> load()
{
    auto state = DesktopFixture::parse(desktopJson, QStringLiteral("inline.json"), QString());
    EXPECT_TRUE(state.has_value()) << (state ? "" : qPrintable(state.error().message()));
    return std::make_shared<SimulatedDesktop>(state.value_or(SimulatedDesktopState{}));
}

TEST(SimulatedStatusLabels, FollowTheRunningProcesses)
{
    auto desktop = load();
    auto& labels = desktop->statusLabels();
    EXPECT_EQ(labels.statusLabel(10).value_or(std::nullopt), QString("3"));

    const auto mail = desktop->launch("com.example.mail", false, false);
    ASSERT_TRUE(mail);
    EXPECT_EQ(labels.statusLabel(*mail).value_or(std::nullopt), QString("12"));

    ASSERT_TRUE(desktop->setStatusLabel(10, std::nullopt));
    const auto cleared = labels.statusLabel(10);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(*cleared, std::nullopt);

    desktop->quit(10);
    EXPECT_FALSE(labels.statusLabel(10).has_value()); // no application any more

    // Readable from another thread.
    std::optional<QString> read;
    QThread* reader = QThread::create([&] { read = labels.statusLabel(*mail).value_or(std::nullopt); });
    reader->start();
    reader->wait();
    delete reader;
    EXPECT_EQ(read, QString("12"));
}

TEST(SimulatedNetworkConfiguration, ListsAndSwitchesItsServices)
{
    auto desktop = load();
    auto& tool = desktop->networkConfiguration();
    const QString list = tool.run({"--nc", "list"}, std::chrono::milliseconds(100));
    EXPECT_TRUE(list.contains("(Connected)"));
    EXPECT_TRUE(list.contains("\"Shadowrocket\""));
    EXPECT_TRUE(list.contains("com.example.vpn"));

    tool.run({"--nc", "stop", "Shadowrocket"}, std::chrono::milliseconds(100));
    EXPECT_EQ(desktop->isNetworkServiceConnected("Shadowrocket"), false);
    EXPECT_TRUE(tool.run({"--nc", "list"}, std::chrono::milliseconds(100)).contains("(Disconnected)"));
    tool.run({"--nc", "start", "Other"}, std::chrono::milliseconds(100));
    EXPECT_EQ(desktop->isNetworkServiceConnected("Shadowrocket"), false);
    EXPECT_EQ(desktop->isNetworkServiceConnected("Other"), std::nullopt);
}

TEST(SimulatedKeyEvents, CommandWClosesTheFocusedWindow)
{
    auto desktop = load();
    desktop->activate(10);
    desktop->keyEvents().postKeyStroke(VirtualKey::W, 0);
    EXPECT_TRUE(desktop->window(1)); // without command nothing happens
    desktop->keyEvents().postKeyStroke(VirtualKey::W, static_cast<quint64>(KeyModifier::Command));
    EXPECT_FALSE(desktop->window(1));
    EXPECT_EQ(desktop->keyEvents().posted().size(), 4);
}

} // namespace
