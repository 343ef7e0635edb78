// One pointer move of a dock-row drag over 60 tiles (40 shortcuts, 10 kept and 10 temporary
// applications): the slot under the pointer, the dragged tile moved there in the draft, and the row
// laid out again (the keys shown, each key's tile found, every tile's frame).
#include "Layout/IconGridGeometry.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalRunningAppsLayout.hpp"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTimeZone>

using namespace quaymark;

namespace {

class BenchmarkDockState final : public DockOrderState {
public:
    DockOrderInputs inputs;
    DockOrderInputs dockOrderInputs() const override { return inputs; }
    void setKeptInDock(bool, const RunningAppInfo&) override {}
    bool shortcutSelection(const QString&) const override { return false; }
    void toggleShortcut(const QString&, const QString&, bool) override {}
};

void fill(BenchmarkDockState& state)
{
    state.inputs.settings.shortcuts.clear();
    for (int i = 0; i < 40; ++i) {
        ShortcutItem shortcut;
        shortcut.id = QUuid::createUuid();
        shortcut.value = QStringLiteral("https://example.org/%1").arg(i);
        shortcut.kind = ShortcutKind::url;
        state.inputs.settings.shortcuts.append(shortcut);
    }
    for (int i = 0; i < 20; ++i) {
        RunningAppInfo app;
        app.bundleIdentifier = QStringLiteral("org.example.app%1").arg(i);
        app.bundleURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.example.app%1.desktop").arg(i));
        app.id = makeAppID(app.bundleIdentifier, app.bundleURL, 0);
        app.isKeptInDock = i < 10;
        app.launchDate = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        state.inputs.runningApps.append(app);
    }
}

void BM_DockOrderDragPointerMove(benchmark::State& run)
{
    BenchmarkDockState state;
    fill(state);
    UnifiedDockOrder order({});
    HorizontalRunningAppsLayout layout;
    layout.appCount = 60;
    const double width = 360;
    const auto columns = layout.columns(width);
    const IconGridGeometry grid(columns.count, layout.iconSize, layout.itemHeight, columns.gap, layout.rowSpacing);
    const QStringList keys = order.currentKeys(state.inputs);
    order.session().begin(keys[3], &state);
    int step = 0;
    for (auto _ : run) {
        // Alternate between two far slots so every move changes the draft.
        const QRectF target = grid.cellFrame((step++ % 2) ? 2 : 45);
        const qint64 slot = grid.slot(target.center(), 60);
        order.session().moveDragged(int(slot));
        const QStringList shown = order.session().shownKeys(state.inputs);
        const QHash<QString, QUuid> paths = UnifiedDockOrder::appShortcutIDsByPath(state.inputs);
        QHash<QString, const RunningAppInfo*> tiles;
        for (const RunningAppInfo& app : state.inputs.runningApps)
            tiles.insert(UnifiedDockOrder::tileKey(app, paths), &app);
        double extent = 0;
        for (int i = 0; i < shown.size(); ++i) {
            benchmark::DoNotOptimize(tiles.value(shown[i]));
            extent += layout.tileFrame(i, width).bottom();
        }
        benchmark::DoNotOptimize(extent);
    }
}
BENCHMARK(BM_DockOrderDragPointerMove)->Unit(benchmark::kMicrosecond);

} // namespace
