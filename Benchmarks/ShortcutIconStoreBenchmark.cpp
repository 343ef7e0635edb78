// The shortcut icons of a full panel: 60 application shortcuts (PNG and SVG icons in a temporary
// icon theme) asked for on the main thread, loaded, trimmed and settled on the store's worker lanes
// with empty caches, then asked again from memory.

#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"
#include "Services/Shortcuts/FreedesktopShortcutTargetIcons.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

constexpr int kShortcutBenchIcons = 60;

struct ShortcutIconBenchTree {
    QTemporaryDir root;
    QList<ShortcutItem> shortcuts;
    std::shared_ptr<const ShortcutTargetIcons> targets;

    ShortcutIconBenchTree()
    {
        const QString theme = root.filePath(QStringLiteral("icons/hicolor"));
        QDir().mkpath(theme + QStringLiteral("/256x256/apps"));
        QDir().mkpath(theme + QStringLiteral("/scalable/apps"));
        QFile index(theme + QStringLiteral("/index.theme"));
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=hicolor\nDirectories=256x256/apps,scalable/apps\n"
                        "[256x256/apps]\nSize=256\nType=Fixed\n[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        // Icons with transparent margins, as application icons have.
        QImage png(256, 256, QImage::Format_ARGB32);
        png.fill(Qt::transparent);
        QPainter(&png).fillRect(QRect(24, 24, 208, 208), QColor(20, 120, 220));
        QDir().mkpath(root.filePath(QStringLiteral("applications")));
        for (int number = 0; number < kShortcutBenchIcons; ++number) {
            const QString name = QStringLiteral("bench-%1").arg(number);
            if (number % 2 == 0) {
                png.save(theme + QStringLiteral("/256x256/apps/") + name + QStringLiteral(".png"));
            } else {
                QFile svg(theme + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg"));
                if (svg.open(QIODevice::WriteOnly))
                    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><circle cx='32' cy='32' r='28' fill='#36c'/></svg>");
            }
            const QString entry = root.filePath(QStringLiteral("applications/") + name + QStringLiteral(".desktop"));
            QFile file(entry);
            if (file.open(QIODevice::WriteOnly))
                file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=x\nIcon=" + name.toUtf8() + "\n");
            ShortcutItem shortcut;
            shortcut.id = QUuid::createUuid();
            shortcut.title = name;
            shortcut.value = entry;
            shortcut.kind = ShortcutKind::app;
            shortcuts.append(shortcut);
        }
        platform::IconThemeSearchPaths paths;
        paths.iconFolders = {root.filePath(QStringLiteral("icons"))};
        FreedesktopShortcutTargetIcons::Sources sources;
        sources.icons = std::make_shared<platform::FreedesktopApplicationIcons>(
            std::make_shared<platform::FreedesktopIconTheme>(paths, QStringLiteral("hicolor")));
        targets = std::make_shared<FreedesktopShortcutTargetIcons>(std::move(sources));
    }

    // Asks for every icon and runs the event loop until all are known.
    void settleAll(ShortcutIconStore& store) const
    {
        for (;;) {
            int known = 0;
            for (const ShortcutItem& shortcut : shortcuts)
                known += store.lookUpConfiguredImage(shortcut).known ? 1 : 0;
            if (known == shortcuts.size())
                return;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
};

void BM_ShortcutIconsCold(benchmark::State& state)
{
    ShortcutIconBenchTree tree;
    {
        // The theme's index and folder listings are read once per process, not per panel.
        ShortcutIconStore warmup(tree.root.filePath(QStringLiteral("ShortcutIcons")), tree.targets);
        tree.settleAll(warmup);
    }
    for (auto _ : state) {
        ShortcutIconStore store(tree.root.filePath(QStringLiteral("ShortcutIcons")), tree.targets);
        tree.settleAll(store);
    }
    state.SetItemsProcessed(state.iterations() * kShortcutBenchIcons);
}
BENCHMARK(BM_ShortcutIconsCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShortcutIconsCached(benchmark::State& state)
{
    ShortcutIconBenchTree tree;
    ShortcutIconStore store(tree.root.filePath(QStringLiteral("ShortcutIcons")), tree.targets);
    tree.settleAll(store);
    for (auto _ : state) {
        for (const ShortcutItem& shortcut : tree.shortcuts)
            benchmark::DoNotOptimize(store.lookUpConfiguredImage(shortcut));
    }
    state.SetItemsProcessed(state.iterations() * kShortcutBenchIcons);
}
BENCHMARK(BM_ShortcutIconsCached)->Unit(benchmark::kMicrosecond);

} // namespace
