// The whole leftover scan through the scanner's driver with every stage.

#include "AppUninstallStageTree.hpp"

#include "Services/AppUninstall/Scan/AppUninstallLeftoverStages.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <gtest/gtest.h>

#include <stop_token>

using namespace quaymark;
using namespace quaymark::app_uninstall_fake_tree;

namespace app_uninstall_leftover_stages_test {

AppUninstallTarget wholeScanTarget(const FakeTree& tree)
{
    AppUninstallTarget target;
    target.id = tree.path("apps/foobar.desktop");
    target.name = QStringLiteral("Foo Bar");
    target.bundleIdentifier = QStringLiteral("com.example.foobar");
    target.appURL = QUrl::fromLocalFile(target.id);
    target.executableName = QStringLiteral("foobar");
    return target;
}

FakeTree wholeScanTree()
{
    return FakeTree{
        {"apps/foobar.desktop", Node::file},
        {"home/Library/Caches/com.example.foobar", Node::folder},
        {"home/Library/Preferences/ByHost/com.example.foobar.ABC.plist", Node::file},
        {"home/Library/Application Support/Foo Bar", Node::folder},
        {"home/.local/state/foobar", Node::folder},
        {"home/.config/systemd/user/foobar.service", Node::file},
        {"home/Library/Logs/DiagnosticReports/foobar-2024.ips", Node::file},
        {"home/Library/Application Support/Other App", Node::folder},
    };
}

TEST(AppUninstallLeftoverStages, EveryStageRunsInOrderWithAnUpdateAfterEach)
{
    const FakeTree tree = wholeScanTree();
    const AppUninstallScanner scanner(wholeScanTarget(tree), tree.roots(), AppUninstallLeftoverStages::all());
    QStringList statuses;
    const QList<AppUninstallItem> items = scanner.scan([&](const AppUninstallScanUpdate& update) { statuses.append(update.status); });
    EXPECT_EQ(statuses, QStringList({
                            "Application Found",
                            "Checked Exact Bundle ID Matches",
                            "Checked App ID Folders and Desktop Entries",
                            "Checked Bundle ID Related Files",
                            "Checked Possible App Name Matches",
                            "Checked Login Items, Reports, and Shared Files",
                            "Applied Known App Rules",
                        }));
    QStringList certain;
    QStringList possible;
    for (const AppUninstallItem& item : items)
        (item.risk == AppUninstallRisk::certain ? certain : possible).append(tree.written(item.path));
    EXPECT_EQ(certain, QStringList({"apps/foobar.desktop", "home/Library/Caches/com.example.foobar",
                                    "home/Library/Preferences/ByHost/com.example.foobar.ABC.plist"}));
    EXPECT_EQ(possible, QStringList({"home/.config/systemd/user/foobar.service", "home/.local/state/foobar",
                                     "home/Library/Application Support/Foo Bar",
                                     "home/Library/Logs/DiagnosticReports/foobar-2024.ips"}));
}

TEST(AppUninstallLeftoverStages, ScanCancelledAfterTheBundleIDStageRunsNoLaterStage)
{
    const FakeTree tree = wholeScanTree();
    std::stop_source stop;
    const AppUninstallScanner scanner(wholeScanTarget(tree), tree.roots(), AppUninstallLeftoverStages::all(), stop.get_token());
    QString lastStatus;
    const QList<AppUninstallItem> items = scanner.scan([&](const AppUninstallScanUpdate& update) {
        lastStatus = update.status;
        if (update.status == QLatin1String("Checked Bundle ID Related Files"))
            stop.request_stop();
    });
    EXPECT_EQ(lastStatus, "Checked Bundle ID Related Files");
    for (const AppUninstallItem& item : items)
        EXPECT_EQ(item.risk, AppUninstallRisk::certain) << item.path.toStdString();
    EXPECT_EQ(items.size(), 3);
}

} // namespace app_uninstall_leftover_stages_test
