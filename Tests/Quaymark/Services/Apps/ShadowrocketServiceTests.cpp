#include "Platform/System/NetworkConfigurationTool.hpp"
#include "Services/Apps/ShadowrocketService.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

QString listLine(const QString& state, const QString& name, const QString& bundle)
{
    return QStringLiteral("* (%1)   1A2B3C4D-0000 VPN (%2) \"%3\" [VPN:%2]").arg(state, bundle, name);
}

TEST(ShadowrocketConnectionList, ConnectedOnlyForTheClientsOwnConfiguration)
{
    const QString bundle = ShadowrocketService::clientBundleIdentifier();
    struct Case {
        const char* name;
        QString list;
        bool connected;
    };
    const std::vector<Case> cases{
        {"connected", "Available network connection services in the current set:\n" + listLine("Connected", "Shadowrocket", bundle), true},
        {"any letter case", listLine("Connected", "SHADOWROCKET", bundle.toUpper()), true},
        {"disconnected", listLine("Disconnected", "Shadowrocket", bundle), false},
        {"another client", listLine("Connected", "Shadowrocket", "com.example.othervpn"), false},
        {"CR-LF lines", "header\r\n" + listLine("Disconnected", "Office", "com.example.vpn") + "\r\n"
                            + listLine("Connected", "Shadowrocket", bundle) + "\r\n", true},
        {"the state on another line", listLine("Disconnected", "Shadowrocket", bundle) + "\n(Connected)", false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowrocketService::listShowsConnected(c.list), c.connected) << c.name;
}

TEST(ShadowrocketToggle, StartsWhenDisconnectedAndStopsWhenConnected)
{
    EXPECT_EQ(ShadowrocketService::toggleArguments(true), (QStringList{"--nc", "stop", "Shadowrocket"}));
    EXPECT_EQ(ShadowrocketService::toggleArguments(false), (QStringList{"--nc", "start", "Shadowrocket"}));
}

// The real tool runner against stand-in programs.
class NetworkToolProcess : public ::testing::Test {
protected:
    QString writeTool(const QString& body)
    {
        const QString path = dir.filePath(QStringLiteral("scutil"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(NetworkToolProcess, ReadsTheListThroughTheTool)
{
    const QString line = listLine("Connected", "Shadowrocket", ShadowrocketService::clientBundleIdentifier());
    auto tool = std::make_shared<platform::ProcessNetworkConfigurationTool>(
        writeTool(QStringLiteral("[ \"$1 $2\" = \"--nc list\" ] && echo '%1'").arg(line)));
    EXPECT_TRUE(ShadowrocketService(tool).isConnected());
}

TEST_F(NetworkToolProcess, AHungToolIsStoppedAndReadsAsDisconnected)
{
    auto tool = std::make_shared<platform::ProcessNetworkConfigurationTool>(writeTool("exec sleep 30"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ShadowrocketService(tool).isConnected());
    EXPECT_GE(timer.elapsed(), 1400);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(NetworkToolProcess, AMissingToolReadsAsDisconnected)
{
    auto tool = std::make_shared<platform::ProcessNetworkConfigurationTool>(dir.filePath("none"));
    EXPECT_FALSE(ShadowrocketService(tool).isConnected());
}

} // namespace

#include "Simulated/SimulatedNetworkConfigurationTool.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

namespace {

using namespace desktopbuilder;

TEST(ShadowrocketOnTheSimulatedDesktop, ToggleSwitchesTheConnection)
{
    auto state = trustedState();
    state.networkServices = {{"Office", "com.example.vpn", "A-1", true},
                             {"Shadowrocket", ShadowrocketService::clientBundleIdentifier(), "B-2", false}};
    auto desktop = make(state);
    ShadowrocketService service(desktop->platform().networkConfiguration);

    EXPECT_FALSE(service.isConnected()); // Office is connected, but it is another client's
    service.toggle(false);
    EXPECT_EQ(desktop->isNetworkServiceConnected("Shadowrocket"), true);
    EXPECT_TRUE(service.isConnected());
    service.toggle(true);
    EXPECT_FALSE(service.isConnected());
    EXPECT_EQ(desktop->isNetworkServiceConnected("Office"), true);
}

TEST(ShadowrocketOnTheSimulatedDesktop, AStuckToolReadsAsDisconnectedAfterTheTimeOut)
{
    auto state = trustedState();
    state.networkServices = {{"Shadowrocket", ShadowrocketService::clientBundleIdentifier(), "B-2", true}};
    auto desktop = make(state);
    desktop->networkConfiguration().setUnresponsive(true);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ShadowrocketService(desktop->platform().networkConfiguration).isConnected());
    EXPECT_GE(timer.elapsed(), 1400);
}

} // namespace
