#include "App/Browsers/RemoteFaviconAccess.hpp"

#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Support/LocalHttpServer.hpp"

#include <QBuffer>
#include <QImage>

using namespace quaymark;
using quaymark::testing::LocalHttpServer;

namespace {

QByteArray remoteFaviconStartupIcon()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(0, 128, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(RemoteFaviconAccessGate, TheSimulatedDesktopNeedsItsOwnSwitchToo)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath("configuration.json"));
    const struct {
        bool networkAccess;
        std::optional<bool> simulatedSwitch;
        bool onSimulatedDesktop;
        bool allowed;
    } cases[] = {
        {true, std::nullopt, false, true},  {false, std::nullopt, false, false}, {true, std::nullopt, true, false},
        {true, false, true, false},         {true, true, true, true},            {false, true, true, false},
        {false, true, false, false},
    };
    for (const auto& c : cases) {
        store.updateConfiguration([&](QuaymarkConfiguration& configuration) {
            configuration.networkAccessEnabled = c.networkAccess;
            configuration.preferences.remove(RemoteFaviconAccess::simulatedDesktopKey);
        });
        if (c.simulatedSwitch)
            store.set(*c.simulatedSwitch, RemoteFaviconAccess::simulatedDesktopKey);
        EXPECT_EQ(RemoteFaviconAccess::isAllowed(store, c.onSimulatedDesktop), c.allowed)
            << c.networkAccess << " " << c.simulatedSwitch.value_or(false) << " " << c.onSimulatedDesktop;
    }
}

class RemoteFaviconStartup : public DemoDesktopStartup {};

TEST_F(RemoteFaviconStartup, TheStartedProgramFetchesOnlyWhenItsConfigurationAllowsIt)
{
    LocalHttpServer server;
    const quint16 port = server.listen();
    ASSERT_NE(port, 0);
    const QByteArray icon = remoteFaviconStartupIcon();
    server.route(port, "/favicon.ico", LocalHttpServer::Response{200, icon, {}, {}, false});
    const QString tab = LocalHttpServer::origin(port) + "article";

    loadDemoDesktop();
    ASSERT_TRUE(RemoteFaviconAccess::isSimulatedDesktop(platform));
    prepareDelegate = [port](AppDelegate& app) {
        app.useRemoteFaviconAddressPolicy([port](const QHostAddress& address, quint16 target) {
            return address == QHostAddress(QHostAddress::LocalHost) && target == port;
        });
    };
    startDelegate();
    ASSERT_NE(delegate->appState(), nullptr);
    const std::shared_ptr<RemoteFaviconLoader> loader = delegate->appState()->remoteFaviconLoader();
    ASSERT_NE(loader, nullptr);
    const auto fetch = [&](bool isPrivate) {
        return offMainThread([&] { return loader->remoteFaviconDataByURL({tab}, true, isPrivate); });
    };

    // The demo desktop as a new user starts it: network access is on, but not for this desktop.
    ASSERT_TRUE(configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.networkAccessEnabled; }));
    EXPECT_TRUE(fetch(false).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    configuration->set(true, RemoteFaviconAccess::simulatedDesktopKey);
    EXPECT_EQ(fetch(false).value(tab), icon);
    EXPECT_EQ(server.count(port, "/favicon.ico"), 1);

    EXPECT_TRUE(fetch(true).isEmpty());
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.networkAccessEnabled = false; });
    EXPECT_TRUE(fetch(false).isEmpty());
    EXPECT_EQ(server.requests().size(), 1);

    delegate->applicationWillTerminate();
    EXPECT_TRUE(loader->isShutDown());
}
