// A layout pick on a live X server (Xvfb with openbox): the frontmost client's window looked up and
// moved into a half, sized and bounded, until the window manager answered; alternating halves so
// that every pick really moves the window.
#include "Models/WindowLayout/WindowLayout.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Support/X11TestDesktop.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11WindowActions.hpp"

#include <QDeadlineTimer>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

void BM_WindowLayoutPickMovesAnX11Window(benchmark::State& state)
{
    testing::PrivateX11Desktop desktop(QSize(1920, 1080));
    if (desktop.display().isEmpty()) {
        state.SkipWithError(desktop.skipReason().toUtf8().constData());
        return;
    }
    const auto client = desktop.startClient({QStringLiteral("--geometry"), QStringLiteral("640x480+200+200")});
    auto actions = platform::X11WindowActions::connect(desktop.display());
    if (!client.window || !actions) {
        state.SkipWithError("no client window");
        return;
    }
    const WindowFrameEngine engine(std::make_shared<platform::X11WindowAccessibility>(actions, nullptr), nullptr);
    const QRectF screen(0, 0, 1920, 1080);
    // The client's window is a target once the window manager has taken it on; until then a pick
    // finds nothing (and a timed pick would time nothing).
    QDeadlineTimer managed(10'000);
    while (!engine.target(client.pid()) && !managed.hasExpired())
        QThread::msleep(10);
    bool left = true;
    for (auto _ : state) {
        const auto target = engine.target(client.pid());
        const WindowLayout layout = left ? WindowLayout::leftHalf : WindowLayout::rightHalf;
        const bool moved = target && engine.move(*target, windowlayout::frame(layout, screen), screen, true, screen);
        if (!moved) {
            state.SkipWithError(target ? "a pick did not move the window" : "a pick found no window");
            return;
        }
        left = !left;
    }
    const auto facts = actions->facts(client.window);
    if (!facts || facts->frame.width() != 960)
        state.SkipWithError("the window did not take the half");
}
BENCHMARK(BM_WindowLayoutPickMovesAnX11Window)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
