// A full refresh of the twelve quick switches with the desktop's tools (stand-ins of gsettings on
// a private keyfile and of the sound server's client, and the program's own preference tool beside
// the benchmark on a folder of its own, all real child processes): the time until every state is
// published, and the main thread's own CPU time in it.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Settings/GnomeSystemSettings.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/QuickSwitches/Shell.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"

#include "Quaymark/Services/QuickSwitches/ScriptedSwitchRunner.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/OwnPreferenceFolder.hpp"

#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace quaymark;

namespace {

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void QuickSwitchFullRefresh(benchmark::State& state)
{
    tool_fakes::PrivateGsettings gsettings;
    tool_fakes::FakePactl pactl;
    quaymark::testing::OwnPreferenceFolder preferences;
    QTemporaryDir dir;
    if (!gsettings.ok || !pactl.ok || !preferences.ok) {
        state.SkipWithError("the tools' stand-ins could not be made");
        return;
    }
    if (!QFile::exists(Shell::defaultsProgram())) {
        state.SkipWithError("the preference tool is not built beside the benchmark");
        return;
    }
    QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
    platform::GnomeSystemSettings::Options options;
    options.environment = gsettings.environment();
    options.pactl = pactl.program();
    auto environment = std::make_shared<VeroVavoroEnvironment>();
    environment->systemSettings = std::make_shared<platform::GnomeSystemSettings>(options);
    environment->scriptRunner = std::make_shared<quick_switch_test::ScriptedSwitchRunner>();
    environment->runtimeStore = &runtime;
    ManualClock clock;
    NotificationCenter notifications;
    VeroVavoroService service(environment, clock, notifications);
    double mainThreadMilliseconds = 0;
    for (auto _ : state) {
        QEventLoop loop;
        const auto connection = QObject::connect(&service, &VeroVavoroService::statesChanged, &loop, [&] {
            if (!service.isRefreshing())
                loop.quit();
        });
        const double before = threadCpuMilliseconds();
        service.refresh(true);
        if (service.isRefreshing())
            loop.exec();
        mainThreadMilliseconds += threadCpuMilliseconds() - before;
        QObject::disconnect(connection);
    }
    state.counters["mainThreadMs"] = benchmark::Counter(mainThreadMilliseconds / static_cast<double>(state.iterations()));
    state.counters["available"] = service.state(VeroVavoroKind::darkMode).isAvailable ? 1 : 0;
    SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
}

} // namespace

BENCHMARK(QuickSwitchFullRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
