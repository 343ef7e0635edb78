// Trash list rows: building the rows of a viewport (20) or of a whole 500-item list, laid out up to
// the first paint of a drawer-sized viewport (300 x 600 points), and switching one row's
// highlight and repainting it.
#include "Views/Trash/TrashDrawerFileRow.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

constexpr int kTrashBenchmarkRows = 500;
constexpr QSize kTrashBenchmarkViewport(300, 600);

QList<TrashItem> trashBenchmarkItems()
{
    QList<TrashItem> items;
    for (int n = 0; n < kTrashBenchmarkRows; ++n) {
        TrashItem item;
        item.name = QStringLiteral("Trashed document %1 with a name of some length.%2").arg(n).arg(n % 3 ? "pdf" : "png");
        item.url = QUrl::fromLocalFile(QStringLiteral("/nonexistent-trash/files/") + item.name);
        if (n % 7)
            item.bytes = qint64(n) * 4'093;
        item.modificationDate = QDateTime::fromSecsSinceEpoch(1'700'000'000 + n, Qt::UTC);
        items.append(item);
    }
    return items;
}

void paintViewport(QWidget& list, QImage& target)
{
    QPainter painter(&target);
    list.render(&painter, QPoint(), QRegion(QRect(QPoint(), kTrashBenchmarkViewport)), QWidget::DrawChildren);
}

void BM_TrashRowsToFirstPaint(benchmark::State& state)
{
    const QList<TrashItem> items = trashBenchmarkItems().mid(0, int(state.range(0)));
    QImage target(kTrashBenchmarkViewport, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QWidget list;
        auto* stack = new QVBoxLayout(&list);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        for (const TrashItem& item : items)
            stack->addWidget(new TrashDrawerFileRow(item, false));
        list.resize(kTrashBenchmarkViewport.width(), int(items.size()) * TrashDrawerFileRow::kHeight);
        stack->activate();
        paintViewport(list, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * items.size());
}
BENCHMARK(BM_TrashRowsToFirstPaint)->Arg(kTrashBenchmarkViewport.height() / TrashDrawerFileRow::kHeight)->Arg(kTrashBenchmarkRows)->Unit(benchmark::kMillisecond);

void BM_TrashRowHighlightRepaint(benchmark::State& state)
{
    const QList<TrashItem> items = trashBenchmarkItems();
    TrashDrawerFileRow row(items.first(), false);
    row.resize(kTrashBenchmarkViewport.width(), TrashDrawerFileRow::kHeight);
    QImage target(row.size(), QImage::Format_ARGB32_Premultiplied);
    bool lit = false;
    for (auto _ : state) {
        lit = !lit;
        row.setHighlighted(lit);
        QPainter painter(&target);
        row.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TrashRowHighlightRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
