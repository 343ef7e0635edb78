// The panel's shortcuts widget with 60 shortcuts (web addresses, files, links, applications and
// drawer shortcuts, a third of them with text icons), from its construction over the central state
// to its first full paint offscreen, as the panel builds it when its sections change.
#include "Support/RequireWork.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Shortcuts/ShortcutsWidgetRoutes.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

class IdleRoutes final : public ShortcutsWidgetRoutes {
public:
    void launch(const ShortcutItem&) override {}
    void openDrawer(DrawerShortcutKind, bool) override {}
    void closeDrawerSoon(DrawerShortcutKind) override {}
    void cancelHoverOpenDrawer(std::optional<DrawerShortcutKind>) override {}
    void hoverTrash(bool, bool) override {}
    void hoverLinkFolder(const QUrl&, const QUuid&, bool) override {}
    void fileOrFolderClicked(const QUuid&) override {}
    void hoverPreview(const RunningAppInfo&, const ShortcutItem&, bool, const QRectF&, bool) override {}
    void closeWindowPreviewNow() override {}
};

QList<ShortcutItem> sixtyShortcuts(const QString& folder)
{
    QList<ShortcutItem> shortcuts;
    for (int i = 0; i < 60; ++i) {
        ShortcutItem shortcut;
        shortcut.id = QUuid::createUuid();
        shortcut.title = QStringLiteral("Shortcut %1").arg(i);
        switch (i % 5) {
        case 0: shortcut.value = QStringLiteral("https://site%1.example/page").arg(i); shortcut.kind = ShortcutKind::url; break;
        case 1: shortcut.value = folder; shortcut.kind = ShortcutKind::scheme; break;
        case 2: shortcut.value = QStringLiteral("mailto:person%1@example.com").arg(i); shortcut.kind = ShortcutKind::scheme; break;
        case 3: shortcut.value = QStringLiteral("/Applications/App%1.app").arg(i); shortcut.kind = ShortcutKind::app; break;
        case 4: shortcut.value = QStringLiteral("quaymark://drawer/finder"); shortcut.kind = ShortcutKind::scheme; break;
        }
        shortcut.symbolName = i % 2 ? QStringLiteral("globe") : QString();
        if (i % 3 == 0) {
            shortcut.iconStyle = ShortcutIconStyle::text;
            shortcut.textIcon = ShortcutTextIcon{QStringLiteral("S%1").arg(i % 10), QStringLiteral("3274DF")};
        }
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

struct Fixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(SimulatedDesktopState{});
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    std::shared_ptr<ShortcutsWidgetRoutes> routes = std::make_shared<IdleRoutes>();

    Fixture()
    {
        configuration.updateConfiguration([&](QuaymarkConfiguration& c) {
            c.appSettings.shortcuts = sixtyShortcuts(folder.path());
            c.appSettings.showRunningApps = false;
        });
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.runtime = &runtime;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        state = std::make_unique<AppState>(std::move(env));
    }
};

void BM_ShortcutsWidgetFirstPaint60(benchmark::State& bench)
{
    static Fixture f;
    int buttons = 0;
    for (auto _ : bench) {
        ShortcutsWidgetView widget(*f.state, nullptr, f.routes, 11, nullptr);
        widget.resize(340, widget.heightForWidth(340));
        QImage target(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
        target.fill(Qt::transparent);
        widget.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
        buttons = int(widget.buttonIDs().size());
    }
    bench.counters["buttons"] = buttons;
    quaymark::benchmarks::requireSome(bench, buttons, "the widget showed no shortcut");
}

} // namespace

BENCHMARK(BM_ShortcutsWidgetFirstPaint60)->Unit(benchmark::kMillisecond)->MinTime(1.0);
