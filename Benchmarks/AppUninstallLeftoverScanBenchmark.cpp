// The whole leftover scan (every stage, through the scanner's driver) of one application over a
// generated home of 2,000 folders in the Library, XDG and dot-folders, with a dozen real leftovers,
// run on a worker thread as the uninstall window runs it.

#include "Services/AppUninstall/Scan/AppUninstallLeftoverStages.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

using namespace quaymark;

namespace {

constexpr int kScanBenchmarkFolders = 2000;

struct GeneratedHome {
    QTemporaryDir root;
    AppUninstallRoots roots;
    AppUninstallTarget target;
    int folders = 0;

    void folder(const QString& relative)
    {
        QDir().mkpath(root.filePath(relative));
        ++folders;
    }
    void file(const QString& relative)
    {
        QDir().mkpath(QFileInfo(root.filePath(relative)).path());
        QFile out(root.filePath(relative));
        if (out.open(QIODevice::WriteOnly))
            out.write("leftover");
    }

    GeneratedHome()
    {
        // Where the folders lie, and how many of the 2,000 each holds.
        const std::pair<const char*, int> spread[] = {
            {"home/Library/Application Support/Vendor %1 App", 300}, {"home/Library/Caches/com.vendor%1.app", 300},
            {"home/Library/Containers/com.vendor%1.app", 200},       {"home/Library/Group Containers/TEAM%1.com.vendor.shared", 150},
            {"home/Library/Logs/Vendor%1", 150},                     {"home/.config/vendor-app-%1", 300},
            {"home/.local/share/vendor-app-%1", 300},                {"home/.cache/vendor-app-%1", 200},
            {"home/.local/state/vendor-app-%1", 100},
        };
        for (const auto& [pattern, count] : spread) {
            for (int i = 0; i < count; ++i)
                folder(QString::fromUtf8(pattern).arg(i));
        }
        for (int i = 0; i < 300; ++i)
            file(QStringLiteral("home/Library/Preferences/com.vendor%1.app.plist").arg(i));
        for (int i = 0; i < 50; ++i)
            file(QStringLiteral("home/.config/systemd/user/vendor-%1.service").arg(i));
        // The application's own leftovers.
        for (const char* leftover : {
                 "home/Library/Application Support/Foo Bar/data.db", "home/Library/Caches/com.example.foobar/cache.bin",
                 "home/Library/Preferences/com.example.foobar.plist", "home/Library/Preferences/ByHost/com.example.foobar.ABC.plist",
                 "home/Library/Containers/com.example.foobar.helper/state", "home/.config/foobar/settings.ini",
                 "home/.local/share/foobar/library.db", "home/.cache/foo-bar/thumbs.bin", "home/.local/state/foobar/log.txt",
                 "home/.foobarrc", "home/.config/systemd/user/foobar.service", "root/Library/LaunchDaemons/com.example.foobar.daemon.plist",
             })
            file(QString::fromUtf8(leftover));
        file(QStringLiteral("apps/foobar.desktop"));
        roots = AppUninstallRoots::underHome(root.filePath("home"), root.filePath("root"));
        target.name = QStringLiteral("Foo Bar");
        target.bundleIdentifier = QStringLiteral("com.example.foobar");
        target.appURL = QUrl::fromLocalFile(root.filePath("apps/foobar.desktop"));
        target.id = target.appURL.toLocalFile();
        target.executableName = QStringLiteral("foobar");
    }
};

GeneratedHome& generatedHome()
{
    static GeneratedHome home;
    return home;
}

void BM_AppUninstallLeftoverScan(benchmark::State& state)
{
    GeneratedHome& home = generatedHome();
    if (home.folders != kScanBenchmarkFolders)
        state.SkipWithError("the generated home does not hold 2,000 folders");
    const AppUninstallScanStages stages = AppUninstallLeftoverStages::all();
    qsizetype found = 0;
    for (auto _ : state) {
        std::thread worker([&] {
            const AppUninstallScanner scanner(home.target, home.roots, stages);
            found = scanner.scan({}).size();
        });
        worker.join();
        benchmark::DoNotOptimize(found);
    }
    // The entry and its twelve leftovers.
    if (found < 13)
        state.SkipWithError("the scan missed leftovers");
    state.counters["items"] = double(found);
}
BENCHMARK(BM_AppUninstallLeftoverScan)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
