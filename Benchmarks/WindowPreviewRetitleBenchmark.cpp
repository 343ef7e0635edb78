// A window's new title reaching its card in the open window-preview drawer: the title as the
// desktop's event delivers it to the program's session, the session's snapshots, the drawer's
// cards and the paint of the drawer's window that shows the new title, with 10 or 300 windows
// (a drawer of 300 scrolls, its edges faded). The reads of the desktop before it are measured by
// X11RunningWindowsBenchmark's title case.
#include "Quaymark/Services/WindowPreviews/WindowPreviewSessionFakes.hpp"
#include "Support/RequireWork.hpp"
#include "Views/WindowPreviews/WindowPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <memory>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

// Counts the paints of one card.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The session over fakes with `count` windows of one application, its drawer shown and settled.
struct RetitleDrawer {
    SessionHarness h;
    std::unique_ptr<WindowPreviewDrawerView> view;

    explicit RetitleDrawer(int count)
    {
        QList<WindowPreviewSnapshot> windows;
        for (int i = 0; i < count; ++i)
            windows.append(windowSnapshot(quint32(i + 1), QStringLiteral("Document %1").arg(i + 1)));
        h.setScan(h.editor(), windows);
        view = std::make_unique<WindowPreviewDrawerView>(*h.session, WindowPreviewDrawerView::Callbacks{});
        view->resize(540, 620);
        view->setPlacedApp(h.editor());
        view->show();
        h.openSettled(h.editor());
        h.session->setDrawerVisible(true);
        h.advance(Duration(0));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

void BM_WindowPreviewDrawerRetitle(benchmark::State& state)
{
    const int count = int(state.range(0));
    RetitleDrawer drawer(count);
    const QList<WindowPreviewCard*> cards = drawer.view->cards();
    if (!quaymark::benchmarks::requireCount(state, cards.size(), count, "cards shown"))
        return;
    // The second card, in the first row, as scripts/map-to-tile changes it.
    WindowPreviewCard* card = cards.at(1);
    const quint32 id = card->snapshot().id;
    PaintCounter counter;
    card->installEventFilter(&counter);
    qint64 changes = 0;
    qint64 missed = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Draft %1").arg(++changes);
        const int before = counter.paints;
        QElapsedTimer waited;
        waited.start();
        drawer.h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(id, title));
        while (counter.paints == before && waited.elapsed() < 5000)
            QCoreApplication::processEvents();
        missed += counter.paints == before || card->snapshot().title != title;
    }
    state.counters["missed"] = double(missed);
    quaymark::benchmarks::requireWork(state, missed == 0, "a new title was not painted");
}
BENCHMARK(BM_WindowPreviewDrawerRetitle)->Arg(10)->Arg(300)->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace
