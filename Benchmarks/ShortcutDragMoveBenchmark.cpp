// One pointer move of a shortcut drag over a widget of 60 shortcuts: the drag's entry read, the
// tile under the pointer taken in the draft, and the section's display list built again; and the
// same for an application from the drawer moving its gap.
#include "Ordering/ReorderSwapGate.hpp"
#include "Services/Shortcuts/ShortcutReorderController.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"
#include "Models/Shortcuts/ShortcutDragPayload.hpp"

#include <benchmark/benchmark.h>

#include <QMimeData>

using namespace quaymark;

namespace {

class BenchmarkState final : public ShortcutReorderState {
public:
    AppSettings value;
    QSet<QUuid> uncommon;
    const AppSettings& settings() const override { return value; }
    void setSettings(AppSettings settings) override { value = std::move(settings); }
    const QSet<QUuid>& uncommonShortcutIDs() const override { return uncommon; }
    void setShortcutUncommon(bool, const QUuid&) override {}
};

struct Fixture {
    BenchmarkState state;
    QuaymarkDragSession session;
    ManualClock clock;
    QPointF pointer;
    std::unique_ptr<ShortcutReorderController> controller;

    Fixture()
    {
        ReorderSwapGate::lastSwapMouse.reset();
        state.value.shortcuts.clear();
        state.value.shortcutIconSize = 28;
        for (int i = 0; i < 60; ++i) {
            ShortcutItem shortcut;
            shortcut.id = QUuid::createUuid();
            shortcut.title = QStringLiteral("Link %1").arg(i);
            shortcut.value = QStringLiteral("https://example.org/%1").arg(i);
            state.value.shortcuts.append(shortcut);
            if (i >= 50)
                state.uncommon.insert(shortcut.id);
        }
        ShortcutReorderController::Environment environment;
        environment.state = &state;
        environment.dragSession = &session;
        environment.clock = &clock;
        environment.pointer = [this] { return pointer; };
        controller = std::make_unique<ShortcutReorderController>(std::move(environment));
    }
};

void BM_ShortcutDragMove(benchmark::State& run)
{
    Fixture fixture;
    const QUuid dragged = fixture.state.value.shortcuts[3].id;
    fixture.controller->beginPanelItemDrag(dragged);
    QMimeData data;
    data.setData(QuaymarkPasteboardTypes::shortcut, ShortcutDragPayload::entryBytes(dragged));
    int step = 0;
    for (auto _ : run) {
        // Every move travels and waits past the guard, so each one swaps.
        fixture.pointer += QPointF(5, 0);
        fixture.clock.advance(Duration(400));
        const QUuid target = fixture.state.value.shortcuts[(step++ * 7) % 50].id;
        fixture.controller->updateShortcutDrop(data, QPointF(5, 5), ShortcutSection::common, target, false);
        auto shown = fixture.controller->displayedShortcuts(ShortcutSection::common,
                                                            fixture.controller->orderedShortcuts(ShortcutSection::common));
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ShortcutDragMove)->Unit(benchmark::kMicrosecond);

void BM_ApplicationGapMove(benchmark::State& run)
{
    Fixture fixture;
    const LaunchpadAppDragPayload payload{QStringLiteral("editor"), QStringLiteral("Editor"), std::nullopt,
                                          QStringLiteral("/usr/share/applications/editor.desktop")};
    fixture.session.publishLaunchpadAppDrag(payload);
    QMimeData data;
    data.setData(QuaymarkPasteboardTypes::launchpadApp, payload.dragText().toUtf8());
    int step = 0;
    for (auto _ : run) {
        const QUuid target = fixture.state.value.shortcuts[(step * 7) % 50].id;
        fixture.controller->updateShortcutDrop(data, QPointF(step % 2 ? 20 : 5, 5), ShortcutSection::common, target, false);
        ++step;
        auto shown = fixture.controller->displayedShortcuts(ShortcutSection::common,
                                                            fixture.controller->orderedShortcuts(ShortcutSection::common));
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ApplicationGapMove)->Unit(benchmark::kMicrosecond);

} // namespace
