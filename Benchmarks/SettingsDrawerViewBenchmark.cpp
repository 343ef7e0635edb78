// The settings drawer over the whole tile catalogue (58 tiles, all offered): one keystroke's search
// of the index; and the groups built again with every tile made, laid out and painted at 780 points
// into an image.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupList.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

void BM_SettingsDrawerKeystrokeSearch(benchmark::State& state)
{
    SettingsDrawerSearch search;
    search.setItems(SettingsDrawerCatalog::items());
    const QStringList queries = {QStringLiteral("b"), QStringLiteral("bl"), QStringLiteral("blu"), QStringLiteral("blue")};
    qsizetype next = 0;
    for (auto _ : state) {
        const QList<SettingsDrawerItem> results = search.searchedItems(queries.at(next++ % queries.size()));
        benchmark::DoNotOptimize(results.size());
    }
}
BENCHMARK(BM_SettingsDrawerKeystrokeSearch)->Unit(benchmark::kMicrosecond);

void BM_SettingsDrawerBuildLayoutPaint58(benchmark::State& state)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore configuration(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    NotificationCenter notifications;
    SettingsDrawerViewEnvironment environment;
    environment.scheduler = &scheduler;
    environment.notifications = &notifications;
    environment.configuration = &configuration;
    environment.availableItems = [] { return SettingsDrawerCatalog::items(); };
    SettingsDrawerView view(std::move(environment));
    view.resize(780, 1064);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QImage image(view.size() * view.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(view.devicePixelRatioF());
    int tiles = 0;
    for (auto _ : state) {
        view.reload();
        // The layout the next frame would run, then the frame itself.
        view.ensurePolished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        state.PauseTiming();
        tiles = 0;
        for (SettingsDrawerGroupView* group : view.groupViews())
            tiles += int(group->tiles().size());
        // The groups replaced by the reload go now, outside the measured frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_SettingsDrawerBuildLayoutPaint58)->Unit(benchmark::kMillisecond);

} // namespace
