#include "QuaymarkPlatform/Freedesktop/Session/FakeNotifierWatcher.hpp"
#include "Support/PrivateBus.hpp"

#include "Freedesktop/Session/StatusNotifierItemNames.hpp"
#include "Freedesktop/Session/StatusNotifierItems.hpp"
#include "X11/X11Workspace.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The tray's processes from the session bus's watcher, and the X11 workspace listing a process
// with only a tray item as an accessory.

using namespace quaymark::platform;
using quaymark::notifier_test::FakeNotifierWatcher;
using quaymark::platform::testing::PrivateBus;

namespace {

bool waitForNotifierSignal(QSignalSpy& spy, int count)
{
    // Generous: a busy machine may be slow to answer.
    QDeadlineTimer deadline(20000);
    while (spy.size() < count && !deadline.hasExpired())
        spy.wait(200);
    return spy.size() >= count;
}

} // namespace

TEST(StatusNotifierItems, BusNamesOfRegisteredItems)
{
    struct Case {
        const char* item;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {":1.45/StatusNotifierItem", QStringLiteral(":1.45")},
        {":1.45", QStringLiteral(":1.45")},
        {"org.kde.StatusNotifierItem-1234-1", QStringLiteral("org.kde.StatusNotifierItem-1234-1")},
        {"org.example.Tray/org/ayatana/NotificationItem/tray", QStringLiteral("org.example.Tray")},
        {"", std::nullopt},
        {"/StatusNotifierItem", std::nullopt},
        {"noDots", std::nullopt},
        {":1/Item", std::nullopt},
        {"org..example", std::nullopt},
        {"org.example.Tray; rm -rf", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusNotifierItemNames::busName(QString::fromUtf8(c.item)), c.name) << c.item;
    }
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many.append(QStringLiteral(":1.%1/StatusNotifierItem").arg(i % 200));
    many.prepend(QStringLiteral(":1.0"));
    const QStringList names = StatusNotifierItemNames::busNames(many);
    EXPECT_EQ(names.size(), StatusNotifierItemNames::maximumItems - 1) << "a bounded list, each name once";
    EXPECT_EQ(names.first(), QStringLiteral(":1.0"));
}

TEST(StatusNotifierItems, ReadsTheProcessesOfTheRegisteredItemsAndFollowsNewOnes)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection server = bus.connect(QStringLiteral("notifier-test-server"));
    QDBusConnection item = bus.connect(QStringLiteral("notifier-test-item"));
    QDBusConnection client = bus.connect(QStringLiteral("notifier-test-client"));
    FakeNotifierWatcher watcher;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                      QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));

    StatusNotifierItems items(client, std::chrono::milliseconds(5000));
    QSignalSpy changed(&items, &StatusNotifierItems::processesChanged);
    items.refresh();
    // No watcher on the bus yet: none, and nothing changes.
    QCoreApplication::processEvents();
    QSignalSpy none(&items, &StatusNotifierItems::processesChanged);
    none.wait(300);
    EXPECT_TRUE(items.processes().isEmpty());

    ASSERT_TRUE(server.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    // The item is a connection of this process; a malformed entry and a gone name are skipped.
    watcher.items = {QStringLiteral("not a name"), QStringLiteral(":1.9999/StatusNotifierItem")};
    StatusNotifierItems fresh(client, std::chrono::milliseconds(5000));
    QSignalSpy freshChanged(&fresh, &StatusNotifierItems::processesChanged);
    watcher.add(item.baseService() + QStringLiteral("/StatusNotifierItem"));
    fresh.refresh();
    ASSERT_TRUE(waitForNotifierSignal(freshChanged, 1));
    ASSERT_EQ(fresh.processes().size(), 1);
    EXPECT_EQ(fresh.processes()[0].pid, qint32(QCoreApplication::applicationPid()));
    EXPECT_EQ(QFileInfo(fresh.processes()[0].executable).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    // The first one follows the registration signal on its own.
    ASSERT_TRUE(waitForNotifierSignal(changed, 1));
    EXPECT_EQ(items.processes(), fresh.processes());
}

TEST(X11WorkspaceTray, AProcessWithOnlyATrayItemIsAnAccessoryNamedByItsEntry)
{
    X11DesktopEntry entry;
    entry.id = QStringLiteral("org.example.Tray.desktop");
    entry.path = QStringLiteral("/usr/share/applications/org.example.Tray.desktop");
    entry.name = QStringLiteral("Tray Tool");
    entry.exec = QStringLiteral("/usr/bin/tray-tool --background");
    X11DesktopEntryIndex entries({entry});
    X11DesktopSnapshot snapshot;
    X11ClientWindow window;
    window.id = 7;
    window.pid = 300;
    window.type = X11WindowType::Normal;
    window.executable = QStringLiteral("/usr/bin/editor");
    snapshot.windows.append(window);
    snapshot.mappingOrder = {7};

    const QList<RunningApplication> apps = X11Workspace::applications(
        snapshot, entries, 1,
        {{300, QStringLiteral("/usr/bin/editor")}, {400, QStringLiteral("/usr/bin/tray-tool")},
         {500, QStringLiteral("/opt/unknown/agent")}, {1, QStringLiteral("/usr/bin/self")}});
    ASSERT_EQ(apps.size(), 3) << "the window's owner once, the program itself never";
    EXPECT_EQ(apps[0].pid, 300);
    EXPECT_EQ(apps[0].activationPolicy, ActivationPolicy::Regular) << "a window makes it a program";
    EXPECT_EQ(apps[1].pid, 400);
    EXPECT_EQ(apps[1].activationPolicy, ActivationPolicy::Accessory);
    EXPECT_EQ(apps[1].bundleIdentifier, QStringLiteral("org.example.Tray"));
    EXPECT_EQ(apps[1].bundlePath, entry.path);
    EXPECT_EQ(apps[1].name, QStringLiteral("Tray Tool"));
    EXPECT_EQ(apps[2].name, QStringLiteral("agent"));
    EXPECT_TRUE(apps[2].bundlePath.isEmpty()) << "no entry, no bundle";
}
