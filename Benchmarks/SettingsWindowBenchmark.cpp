// The settings window: from open() until the window's root view has painted once (offscreen
// window system), made anew ("cold": a closed window is forgotten) and brought back while open
// ("shown again"), and a page switch until the new page painted. Pages are plain widgets with
// some rows where a page needs the started program; the shell, its sidebar, the state and the
// General, Appearance, Tabs & AI Chats, Advanced, Credits and About pages are real.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Settings/About/AboutPage.hpp"
#include "Views/Settings/Advanced/AdvancedSettingsPage.hpp"
#include "Views/Settings/Appearance/AppearancePage.hpp"
#include "Views/Settings/Browser/BrowserPage.hpp"
#include "Views/Settings/Credits/CreditsPage.hpp"
#include "Views/Settings/General/GeneralPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace quaymark;

namespace {

// Counts the paints of the widget it watches.
class PaintWatcher final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Harness {
    QTemporaryDir folder;
    QtScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    std::unique_ptr<SettingsWindowService> service;
    PaintWatcher watcher;

    Harness()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        SettingsPageRegistry registry;
        for (const SettingsCategory category : allSettingsCategories())
            registry.pages[category] = [](SettingsView&) {
                auto* page = new QWidget;
                auto* layout = new QVBoxLayout(page);
                for (int i = 0; i < 24; ++i)
                    layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i + 1)));
                return page;
            };
        // The program's own pages where they need no started program around them.
        registry.pages[SettingsCategory::general] = [](SettingsView& view) { return new GeneralPage(view, {}); };
        registry.pages[SettingsCategory::appearance] = [](SettingsView& view) { return new AppearancePage(view); };
        registry.pages[SettingsCategory::browser] = [](SettingsView& view) { return new BrowserPage(view); };
        registry.pages[SettingsCategory::advanced] = [](SettingsView& view) { return new AdvancedSettingsPage(view, {}); };
        registry.pages[SettingsCategory::acknowledgements] = [](SettingsView& view) { return new CreditsPage(view); };
        registry.pages[SettingsCategory::about] = [](SettingsView& view) { return new AboutPage(view, {}); };
        SettingsWindowService::Environment environment;
        environment.makeContent = [this, registry](SettingsNavigationState& navigation) -> QWidget* {
            auto* view = new SettingsView(*state, navigation, registry);
            view->installEventFilter(&watcher);
            return view;
        };
        service = std::make_unique<SettingsWindowService>(std::move(environment));
    }
    void waitForPaint()
    {
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void close()
    {
        if (QWidget* window = service->window())
            window->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void settingsWindowColdOpenToFirstPaint(benchmark::State& state)
{
    Harness harness;
    for (auto _ : state) {
        harness.watcher.painted = false;
        QElapsedTimer timer;
        timer.start();
        harness.service->open(SettingsCategory::general);
        harness.waitForPaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        harness.close();
        state.ResumeTiming();
    }
}

void settingsWindowShownAgainToFirstPaint(benchmark::State& state)
{
    Harness harness;
    harness.service->open(SettingsCategory::general);
    harness.waitForPaint();
    for (auto _ : state) {
        state.PauseTiming();
        harness.service->window()->hide();
        QCoreApplication::processEvents();
        harness.watcher.painted = false;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        harness.service->open();
        harness.waitForPaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    harness.close();
}

void settingsWindowPageSwitchToPaint(benchmark::State& state)
{
    Harness harness;
    harness.service->open(SettingsCategory::general);
    harness.waitForPaint();
    int i = 0;
    for (auto _ : state) {
        const SettingsCategory next = (++i % 2) ? SettingsCategory::advanced : SettingsCategory::about;
        harness.watcher.painted = false;
        QElapsedTimer timer;
        timer.start();
        harness.service->navigation().setSelectedCategory(next);
        harness.waitForPaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    harness.close();
}

BENCHMARK(settingsWindowColdOpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(settingsWindowShownAgainToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(settingsWindowPageSwitchToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
