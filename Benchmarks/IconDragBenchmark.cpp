// One frame of an icon drag: a pointer move through the drag controller's event filter with three
// drop zones registered, each asked for its frame; the floating icon follows the pointer and the
// zone under it hears the move.

#include "Foundation/NotificationCenter.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

using namespace quaymark;

namespace {

// A zone over its own window, as the drawer's list, the main grid and a reorder zone are.
class BenchmarkDropZone final : public IconDropZone {
public:
    explicit BenchmarkDropZone(QWidget* view) : m_view(view) {}
    QWidget* iconDropWindow() const override { return m_view->window(); }
    std::optional<QRectF> iconDropFrameOnScreen() const override
    {
        if (!m_view->isVisible())
            return std::nullopt;
        return QRectF(QPointF(m_view->mapToGlobal(QPoint(0, 0))), QSizeF(m_view->size()));
    }
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem&) const override { return QSizeF(56, 56); }
    void iconDragMoved(const IconDragItem&, QPointF point) override { m_last = point; }
    void iconDragExited(const IconDragItem&) override { m_last.reset(); }
    std::optional<IconDrop> iconDragDropped(const IconDragItem&, QPointF) override { return std::nullopt; }

private:
    QWidget* m_view;
    std::optional<QPointF> m_last;
};

void BM_IconDragFrame(benchmark::State& state)
{
    ManualScheduler scheduler;
    NotificationCenter notifications;
    IconDragEnvironment environment;
    environment.scheduler = &scheduler;
    environment.notifications = &notifications;
    environment.motionAllowed = [] { return true; };
    environment.pointerLocation = [] { return QPointF(20, 20); };
    environment.hideNameTooltip = [] {};
    IconDragController controller(environment);

    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<std::unique_ptr<BenchmarkDropZone>> zones;
    for (int i = 0; i < 3; ++i) {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(100 + i * 320, 100, 300, 300);
        window->show();
        zones.push_back(std::make_unique<BenchmarkDropZone>(window.get()));
        controller.registerZone(zones.back().get(), window.get());
        windows.push_back(std::move(window));
    }
    QPixmap icon(128, 128);
    icon.fill(Qt::darkCyan);
    controller.begin(IconDragItem{IconDragItem::Kind::quickApp, QStringLiteral("bundle:bench")}, icon,
                     QRectF(0, 0, 64, 64), std::nullopt, {}, {});
    QApplication::processEvents();

    // The pointer sweeps across the three zones and the gaps between them.
    QWidget* receiver = windows.front().get();
    int step = 0;
    for (auto _ : state) {
        const QPointF global(90 + (step++ % 100) * 10, 250);
        QMouseEvent move(QEvent::MouseMove, receiver->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(receiver, &move);
        QApplication::processEvents();
    }
    controller.cancelImmediately();
    state.counters["zones"] = double(controller.zoneCount());
}

} // namespace

BENCHMARK(BM_IconDragFrame)->Unit(benchmark::kMicrosecond);
