// A leftover scan (the application, the exact bundle-identifier locations and the desktop-entry
// locations by id) of a home with 2,000 folders across its XDG and Library folders, 12 of them the
// application's.

#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

constexpr int kScanBenchmarkFolders = 2000;
const QString kScanBenchmarkID = QStringLiteral("org.example.Editor");

struct ScannedHome {
    QTemporaryDir root;
    AppUninstallRoots roots;
    AppUninstallTarget target;

    ScannedHome() : roots(AppUninstallRoots::underHome(root.filePath(QStringLiteral("home")), root.path()))
    {
        const QStringList parents{roots.configHome, roots.dataHome, roots.cacheHome, roots.stateHome,
                                  roots.inHome(QStringLiteral("/Library/Application Support")), roots.inHome(QStringLiteral("/Library/Caches")),
                                  roots.inHome(QStringLiteral("/.var/app")), roots.inHome(QStringLiteral("/Library/Containers"))};
        for (int i = 0; i < kScanBenchmarkFolders; ++i) {
            const QString folder = parents.at(i % parents.size()) + QStringLiteral("/org.vendor%1.App%2").arg(i % 37).arg(i);
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/settings.ini"));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(512, 'x'));
        }
        for (const QString& parent : parents) {
            QDir().mkpath(parent + QLatin1Char('/') + kScanBenchmarkID + QStringLiteral("/state"));
            QFile file(parent + QLatin1Char('/') + kScanBenchmarkID + QStringLiteral("/state/data.bin"));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(4096, 'x'));
        }
        const QString entry = roots.dataHome + QStringLiteral("/applications/") + kScanBenchmarkID + QStringLiteral(".desktop");
        QDir().mkpath(QFileInfo(entry).path());
        QFile file(entry);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
        target.id = entry;
        target.name = QStringLiteral("Editor");
        target.bundleIdentifier = kScanBenchmarkID;
        target.appURL = QUrl::fromLocalFile(entry);
        target.movedPaths = {entry};
        target.isRead = true;
    }
};

void BM_AppUninstallScan(benchmark::State& state)
{
    static ScannedHome home;
    for (auto _ : state) {
        const AppUninstallScanner scanner(home.target, home.roots);
        const QList<AppUninstallItem> items = scanner.scan({});
        benchmark::DoNotOptimize(items.size());
        if (items.size() != 9)
            state.SkipWithError("the application's entry and its eight folders were not all found");
    }
}
BENCHMARK(BM_AppUninstallScan)->Unit(benchmark::kMillisecond);

} // namespace
