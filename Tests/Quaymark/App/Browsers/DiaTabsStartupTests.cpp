// The started program reads and drives the demo desktop's Dia through the services it wired,
// and reads Safari's tab addresses through the accessibility tab reader.

#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

using namespace quaymark;

namespace dia_tabs_startup_tests {

constexpr qint32 diaPID = 1520;
constexpr qint32 safariPID = 845;

class DiaTabsStartup : public DemoDesktopStartup {
protected:
    QList<WindowInfo> windowsOf(qint32 pid, const QString& bundleIdentifier) const
    {
        QList<WindowInfo> windows;
        for (const auto* window : desktop->windowsOf(pid))
            windows << WindowInfo{window->number, pid, QString(), bundleIdentifier, window->title, window->bounds};
        return windows;
    }
};

} // namespace dia_tabs_startup_tests

using namespace dia_tabs_startup_tests;

TEST_F(DiaTabsStartup, TheWiredDiaServiceReadsAndDrivesTheDemoDia)
{
    loadDemoDesktop();
    startDelegate();
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    const std::shared_ptr<DiaTabsService> service = state->diaTabsService();
    ASSERT_NE(service, nullptr);

    const QList<WindowInfo> windows = windowsOf(diaPID, DiaTabsService::bundleIdentifier);
    ASSERT_EQ(windows.size(), 3);
    const DiaTabsSnapshot snapshot = offMainThread([&] {
        return service->snapshot({DiaTabScanTarget{diaPID, windows, QByteArray("icon"), std::nullopt}});
    });
    ASSERT_TRUE(snapshot.succeeded);
    EXPECT_EQ(snapshot.scannedWindowIDs, (QSet<quint32>{10101, 10102, 10103}));
    EXPECT_EQ(snapshot.loadingTabIDs, QSet<QString>{"dia:4F2A:13"});
    QSet<quint32> privateWindows;
    int tabCount = 0;
    for (const GenericWindowTabsInfo& window : snapshot.tabsByWindowID) {
        if (window.isPrivate)
            privateWindows.insert(window.id);
        tabCount += window.allTabs().size();
    }
    EXPECT_EQ(privateWindows, QSet<quint32>{10103});
    EXPECT_EQ(tabCount, 7);

    // A click's focus makes the tab active and brings Dia and the window forward.
    const GenericTabInfo ferryWebcam = snapshot.tabsByWindowID[10102].tabs.at(1);
    ASSERT_EQ(ferryWebcam.id, QStringLiteral("dia:7C19:22"));
    EXPECT_TRUE(offMainThread([&] { return service->focus(ferryWebcam); }));
    {
        const auto guard = desktop->lock();
        EXPECT_EQ(desktop->browserWindowFor(10102)->activeTabIndex, 2);
        EXPECT_EQ(desktop->frontmostPid(), std::optional<qint32>(diaPID));
        EXPECT_EQ(desktop->windowsOf(diaPID).front()->number, 10102u);
    }
    // Window activation finds the private window through the pairing the snapshot made.
    EXPECT_TRUE(offMainThread([&] { return service->focus(diaPID, 10103, std::nullopt); }));
    EXPECT_EQ(desktop->windowsOf(diaPID).front()->number, 10103u);

    const GenericTabInfo gifts = snapshot.tabsByWindowID[10103].tabs.at(0);
    EXPECT_TRUE(offMainThread([&] { return service->close(gifts); }));
    {
        const auto guard = desktop->lock();
        ASSERT_EQ(desktop->browserWindowFor(10103)->tabs.size(), 1);
        EXPECT_EQ(desktop->browserWindowFor(10103)->tabs.front().id, QStringLiteral("32"));
    }
    const DiaTabsSnapshot after = offMainThread([&] {
        return service->snapshot({DiaTabScanTarget{diaPID, windowsOf(diaPID, DiaTabsService::bundleIdentifier), {}, {}}});
    });
    ASSERT_TRUE(after.tabsByWindowID[10103].singleTab);
    EXPECT_EQ(after.tabsByWindowID[10103].singleTab->id, QStringLiteral("dia:9D03:32"));
}

TEST_F(DiaTabsStartup, TheAccessibilityTabReaderTakesSafarisAddressesFromItsScript)
{
    loadDemoDesktop();
    desktop->setAutomationPermission(QStringLiteral("com.apple.Safari"), platform::PermissionStatus::Allowed);
    startDelegate();
    const std::shared_ptr<AccessibilityTabsService> reader = delegate->appState()->accessibilityTabsService();
    ASSERT_NE(reader, nullptr);

    AccessibilityTabScanTarget target;
    target.ownerPID = safariPID;
    target.windows = windowsOf(safariPID, QStringLiteral("com.apple.Safari"));
    target.iconContext = GenericTabIconContext{QStringLiteral("safari"), {}, std::nullopt, QStringLiteral("com.apple.Safari")};
    const AccessibilityTabsSnapshot snapshot = offMainThread([&] { return reader->snapshot({target}, FullDiskAccessSnapshot{}); });
    ASSERT_TRUE(snapshot.tabsByWindowID.contains(4101));
    QStringList addresses;
    for (const GenericTabInfo& tab : snapshot.tabsByWindowID[4101].allTabs())
        addresses << tab.url.value_or(QStringLiteral("<none>"));
    // Only the selected tab shows its address to Accessibility; the others come from the script.
    EXPECT_EQ(addresses, (QStringList{"https://developer.example.com/documentation", "https://webkit.example.org/blog/",
                                      "https://photo.example.com/tips"}));
}
