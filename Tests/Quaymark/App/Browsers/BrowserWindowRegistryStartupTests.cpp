#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"


// The browsers' windows as the started program lists them on the demo desktop: scanned in the
// background, merged through the registry in a stable order, and back after a restart.

using namespace quaymark;

namespace {

class BrowserWindowsOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The runtime document outlives a test; start without records.
        QuaymarkRuntimeStore::shared().setData(std::nullopt, storageKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // Browsers are scanned only while their access is unlocked, which needs Full Disk Access.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        start();
    }

    void start()
    {
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->appState(), nullptr);
        settle();
    }

    // A few refresh ticks, each with its background scans finished and their results delivered.
    void settle()
    {
        for (int tick = 0; tick < 5; ++tick) {
            // A window scan as the panel's content refresh asks for it (with the panel hidden the
            // refresh loop scans only the front browser).
            delegate->appState()->refreshBrowserWindowInventory(false, std::nullopt);
            scheduler.advance(std::chrono::seconds(1));
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            QCoreApplication::processEvents();
        }
    }

    QList<quint32> listedWindows(const QString& bundleIdentifier) const
    {
        QList<quint32> ids;
        for (const RunningAppInfo& app : delegate->appState()->runningApps()) {
            if (app.bundleIdentifier == bundleIdentifier && app.isRunning)
                for (const WindowInfo& window : app.windows)
                    ids.append(window.id);
        }
        return ids;
    }

    QList<quint32> storedWindows(const QString& appID) const
    {
        QList<quint32> ids;
        const auto bytes = QuaymarkRuntimeStore::shared().data(storageKey);
        if (!bytes)
            return ids;
        const auto stored = BrowserWindowRegistry::decode(*bytes);
        if (!stored)
            return ids;
        for (const auto& record : stored->value(appID))
            ids.append(record.windowID);
        return ids;
    }

    const QString storageKey = QStringLiteral("Quaymark.browserWindowRegistry.v1");
    const QString chrome = QStringLiteral("com.google.Chrome");
    const QString chromeID = QStringLiteral("bundle:com.google.Chrome");
    static constexpr qint32 chromePid = 512;
};

} // namespace

TEST_F(BrowserWindowsOnTheDemoDesktop, BrowserWindowsKeepTheirOrderAcrossScansAndARestart)
{
    // The Chrome windows Accessibility lists (those of the shown Spaces), by window number.
    const QList<quint32> first{2101, 2102, 2103, 2104};
    EXPECT_EQ(listedWindows(chrome), first);
    EXPECT_EQ(storedWindows(chromeID), first);
    EXPECT_EQ(listedWindows(QStringLiteral("com.microsoft.edgemac")), (QList<quint32>{3101, 3102, 3103}));

    // Raising a window changes the window server's order, not the list's; a new window goes last
    // although its number is the lowest.
    ASSERT_TRUE(desktop->raiseWindow(2102));
    platform::SimulatedWindow added;
    added.number = 2050;
    added.ownerPid = chromePid;
    added.title = QStringLiteral("Added");
    added.bounds = QRectF(1700, 100, 900, 700);
    added.space = 3; // the second display's shown Space
    ASSERT_TRUE(desktop->openWindow(added, true).has_value());
    settle();
    const QList<quint32> grown{2101, 2102, 2103, 2104, 2050};
    EXPECT_EQ(listedWindows(chrome), grown);
    EXPECT_EQ(storedWindows(chromeID), grown);
    ASSERT_NE(delegate->appState()->browserWindowRegistry(), nullptr);
    EXPECT_TRUE(delegate->appState()->browserWindowRegistry()->isOnScreen(chromeID, WindowInfo{2050, chromePid, {}, {}, {}, {}}));

    // The program restarts while Chrome runs on: the stored order comes back, not the numbers'.
    delegate.reset();
    start();
    EXPECT_EQ(listedWindows(chrome), grown);

    // A closed window leaves the list and the stored records.
    ASSERT_TRUE(desktop->closeWindow(2102));
    settle();
    EXPECT_EQ(listedWindows(chrome), (QList<quint32>{2101, 2103, 2104, 2050}));
    EXPECT_EQ(storedWindows(chromeID), (QList<quint32>{2101, 2103, 2104, 2050}));

    // While Chrome's Accessibility does not answer, what was known of its windows stays; once it
    // answers again, the closed window goes.
    desktop->setAccessibilityResponds(chromePid, false);
    ASSERT_TRUE(desktop->closeWindow(2101));
    settle();
    EXPECT_EQ(listedWindows(chrome), (QList<quint32>{2101, 2103, 2104, 2050}));
    desktop->setAccessibilityResponds(chromePid, true);
    settle();
    EXPECT_EQ(listedWindows(chrome), (QList<quint32>{2103, 2104, 2050}));

    // Showing the other Space of the first display brings Edge's window there in, after the known
    // ones; the windows of the Space now hidden leave with it.
    const QString edge = QStringLiteral("com.microsoft.edgemac");
    ASSERT_TRUE(desktop->switchSpace(1, 2));
    settle();
    EXPECT_EQ(listedWindows(edge), (QList<quint32>{3101, 3103, 3104}));
    EXPECT_EQ(listedWindows(chrome), (QList<quint32>{2050}));
}
