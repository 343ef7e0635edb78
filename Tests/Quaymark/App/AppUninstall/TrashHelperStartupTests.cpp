#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/AppUninstall/Helper/HealthAnsweringHelper.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"
#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"
#include "Simulated/SimulatedServiceManagement.hpp"

#include <unistd.h>

// The root Trash helper as the program started on the demo desktop sees it: its client and system
// service stand in the delegate, and start-up asks an enabled helper whether it answers.

using namespace quaymark;
using platform::ServiceStatus;

namespace trash_helper_startup_test {

const QString unresponsiveKey = QString::fromLatin1(AppBackgroundActivityService::unresponsiveKey);

class TrashHelperStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The test's own helper runs in its process, as its user.
        prepareDelegate = [this](AppDelegate& started) { started.useTrashHelperSocket(helper.path, ::geteuid()); };
        QuaymarkRuntimeStore::shared().removeValue(unresponsiveKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(unresponsiveKey);
    }

    quaymark::testing::HealthAnsweringHelper helper;
};

TEST_F(TrashHelperStartup, StartUpAsksAnEnabledHelperAndClearsAnEarlierRunsFlag)
{
    auto services = std::make_shared<platform::SimulatedServiceManagement>();
    services->units.insert(QString::fromLatin1(AppBackgroundActivityService::socketUnit), ServiceStatus::enabled);
    platform.serviceManagement = services;
    // An earlier run found the helper silent.
    QuaymarkRuntimeStore::shared().set(true, unresponsiveKey);
    startDelegate();
    AppBackgroundActivityService* service = delegate->appBackgroundActivity();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(delegate->appTrashHelperClient(), nullptr);
    EXPECT_EQ(delegate->appTrashHelperClient()->socketPath(), helper.path);
    EXPECT_EQ(delegate->appTrashHelperClient()->trustedPeerUid(), ::geteuid());
    ASSERT_TRUE(waitUntil([&] { return service->isEnabled(); }));
    EXPECT_EQ(helper.checks, 1);
    // The flag's write happens off the main thread.
    EXPECT_TRUE(waitUntil([&] { return !QuaymarkRuntimeStore::shared().value<bool>(unresponsiveKey, false); }));
}

TEST_F(TrashHelperStartup, AHelperAnsweringAnotherProtocolVersionIsTakenAsUnresponsive)
{
    auto services = std::make_shared<platform::SimulatedServiceManagement>();
    services->units.insert(QString::fromLatin1(AppBackgroundActivityService::socketUnit), ServiceStatus::enabled);
    platform.serviceManagement = services;
    helper.version = 2;
    startDelegate();
    AppBackgroundActivityService* service = delegate->appBackgroundActivity();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(waitUntil([&] { return helper.checks == 1 && service->isMarkedUnresponsive(); }));
}

TEST_F(TrashHelperStartup, OnTheDemoDesktopNoHelperIsInstalledSoNoneIsUsed)
{
    startDelegate();
    AppBackgroundActivityService* service = delegate->appBackgroundActivity();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(waitUntil([&] { return service->isMarkedUnresponsive(); }));
    EXPECT_EQ(service->lastStatus(), ServiceStatus::notFound);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(service->permissionStatus(), platform::PermissionStatus::Denied);
    // Not enabled: no health check reached the socket.
    EXPECT_EQ(helper.checks, 0);
}

} // namespace trash_helper_startup_test
