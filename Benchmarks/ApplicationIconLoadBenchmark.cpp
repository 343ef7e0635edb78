// Loading 100 application icons through the icon theme (a hicolor-shaped index of 216 folders, PNG
// and SVG icons in a temporary tree): drawn at 128 px and stored, against served from the disk
// cache in the same run.

#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconFileLoader.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

constexpr int kIconBenchApps = 100;

// Fixed folders of 13 sizes, at scale 1 and 2, and scalable ones, for 8 contexts, as hicolor has.
void writeIndex(const QString& path)
{
    QByteArray directories;
    QByteArray groups;
    for (const char* context : {"actions", "apps", "categories", "devices", "emblems", "mimetypes", "places", "status"}) {
        for (const int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512}) {
            for (const int scale : {1, 2}) {
                const QByteArray folder = QByteArray::number(size) + "x" + QByteArray::number(size) + (scale == 2 ? "@2" : "") + "/" + context;
                directories += (directories.isEmpty() ? "" : ",") + folder;
                groups += "[" + folder + "]\nSize=" + QByteArray::number(size) + "\nScale=" + QByteArray::number(scale) + "\nType=Threshold\n";
            }
        }
        const QByteArray scalable = QByteArray("scalable/") + context;
        directories += "," + scalable;
        groups += "[" + scalable + "]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n";
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("[Icon Theme]\nName=Hicolor\nDirectories=" + directories + "\n\n" + groups);
}

struct IconBenchTree {
    QTemporaryDir root;
    QList<LaunchpadIconTarget> targets;
    std::shared_ptr<platform::FreedesktopApplicationIcons> icons;

    IconBenchTree()
    {
        const QString theme = root.filePath(QStringLiteral("icons/hicolor"));
        QDir().mkpath(theme + QStringLiteral("/48x48/apps"));
        QDir().mkpath(theme + QStringLiteral("/scalable/apps"));
        writeIndex(theme + QStringLiteral("/index.theme"));
        QImage png(48, 48, QImage::Format_ARGB32);
        png.fill(QColor(20, 120, 220));
        QDir().mkpath(root.filePath(QStringLiteral("applications")));
        for (int index = 0; index < kIconBenchApps; ++index) {
            const QString name = QStringLiteral("bench-%1").arg(index);
            if (index % 2 == 0) {
                png.save(theme + QStringLiteral("/48x48/apps/") + name + QStringLiteral(".png"));
            } else {
                QFile svg(theme + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg"));
                if (svg.open(QIODevice::WriteOnly))
                    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><circle cx='32' cy='32' r='30' fill='#36c'/></svg>");
            }
            const QString entry = root.filePath(QStringLiteral("applications/") + name + QStringLiteral(".desktop"));
            QFile file(entry);
            if (file.open(QIODevice::WriteOnly))
                file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=x\nIcon=" + name.toUtf8() + "\n");
            targets.append({QStringLiteral("bundle:") + name, QUrl::fromLocalFile(entry)});
        }
        platform::IconThemeSearchPaths paths;
        paths.iconFolders = {root.filePath(QStringLiteral("icons"))};
        icons = std::make_shared<platform::FreedesktopApplicationIcons>(std::make_shared<platform::FreedesktopIconTheme>(paths, QStringLiteral("hicolor")));
    }
};

void BM_IconsDrawnAndStored(benchmark::State& state)
{
    IconBenchTree tree;
    int round = 0;
    for (auto _ : state) {
        ApplicationIconFileLoader loader(tree.icons, ApplicationIconDiskCache(tree.root.filePath(QStringLiteral("cache-%1").arg(round++))));
        for (const LaunchpadIconTarget& target : tree.targets)
            benchmark::DoNotOptimize(loader.load(target));
    }
    state.SetItemsProcessed(state.iterations() * kIconBenchApps);
}
BENCHMARK(BM_IconsDrawnAndStored)->Unit(benchmark::kMillisecond);

void BM_IconsFromTheDiskCache(benchmark::State& state)
{
    IconBenchTree tree;
    ApplicationIconFileLoader loader(tree.icons, ApplicationIconDiskCache(tree.root.filePath(QStringLiteral("cache"))));
    for (const LaunchpadIconTarget& target : tree.targets)
        loader.load(target);
    for (auto _ : state) {
        for (const LaunchpadIconTarget& target : tree.targets)
            benchmark::DoNotOptimize(loader.load(target));
    }
    state.SetItemsProcessed(state.iterations() * kIconBenchApps);
}
BENCHMARK(BM_IconsFromTheDiskCache)->Unit(benchmark::kMillisecond);

} // namespace
