// The notes list: a section of 200 note rows rebuilt for a new snapshot, laid out, and its
// panel-high top painted; and a note icon's 36-point thumbnail made from a 1024-pixel PNG on a
// worker thread.
#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"
#include "Stores/Notes/NotionSidebarStore.hpp"
#include "Support/FakeNotesReader.hpp"
#include "Views/Notes/NotionSidebarNoteRow.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>

#include <ctime>
#include <future>

using namespace quaymark;

namespace {

constexpr qint32 kBenchPid = 5150;

NotionSidebarSnapshot benchSnapshot(int generation)
{
    QList<NotionSidebarEntry> entries;
    QList<QUuid> ancestors;
    for (int i = 0; i < 200; ++i) {
        NotionSidebarEntry entry = testing::noteEntry(QStringLiteral("Note %1").arg(i));
        entry.title = QStringLiteral("A note with a fairly long title, number %1, version %2").arg(i).arg(generation);
        entry.ancestors = i % 4 == 0 ? QList<QUuid>{} : QList<QUuid>{QUuid::createUuidV5(QUuid(), QString::number(i / 4))};
        entry.icon = NotionSidebarIcon::makeEmoji(i % 2 ? QStringLiteral("📄") : QStringLiteral("🚀"));
        entries.append(entry);
    }
    return testing::notesSnapshot(kBenchPid, {NotionSidebarGroup{NotionSidebarGroupKind::Files, QStringLiteral("Files"), entries}},
                                  QStringLiteral("obsidian"));
}

void BM_NotesSectionRebuild200Rows(benchmark::State& state)
{
    NotionSidebarSection::environment().isPanelShown = [] { return true; };
    ManualScheduler scheduler;
    auto reader = std::make_shared<testing::FakeNotesReader>();
    reader->fullTree = true;
    auto store = std::make_shared<NotionSidebarStore>(kBenchPid, reader, scheduler);
    NotionSidebarSection::Inputs inputs;
    inputs.pid = kBenchPid;
    inputs.obsidian = true;
    NotionSidebarSection section(store, inputs, {});
    section.resize(320, 8000);
    section.show();
    reader->readAnswer = NotionSidebarReadResult::of(benchSnapshot(0));
    store->requestRefresh();
    // Every row shown: 20, then 20 more per "Show More".
    while (!section.moreButtons().isEmpty())
        section.moreButtons().first()->click();
    if (section.noteRows().size() != 200) {
        state.SkipWithError("the section does not show 200 rows");
        return;
    }
    QPixmap canvas(section.size());
    int generation = 1;
    for (auto _ : state) {
        reader->readAnswer = NotionSidebarReadResult::of(benchSnapshot(generation++));
        store->requestRefresh();
        section.layout()->activate();
        // The frame paints what a panel shows: its first 1,000 points.
        QPainter painter(&canvas);
        section.render(&painter, QPoint(), QRegion(0, 0, section.width(), 1000));
        benchmark::DoNotOptimize(canvas);
    }
    state.counters["rows"] = double(section.noteRows().size());
    NotionSidebarSection::environment() = {};
}
BENCHMARK(BM_NotesSectionRebuild200Rows)->Unit(benchmark::kMillisecond);

// With QUAYMARK_NOTES_PICTURE naming a PNG path: a picture of a small Notion list (two groups,
// nested pages, "Show More"), at twice the size, for looking at the rows' metrics.
void BM_NotesSectionPicture(benchmark::State& state)
{
    const QString path = qEnvironmentVariable("QUAYMARK_NOTES_PICTURE");
    for (auto _ : state) {
        if (path.isEmpty())
            continue;
        NotionSidebarSection::environment().isPanelShown = [] { return true; };
        ManualScheduler scheduler;
        auto reader = std::make_shared<testing::FakeNotesReader>();
        auto store = std::make_shared<NotionSidebarStore>(kBenchPid, reader, scheduler);
        auto entry = [](const QString& title, const QString& emoji, QList<QUuid> ancestors = {}, bool children = false) {
            NotionSidebarEntry e = testing::noteEntry(title, std::move(ancestors), children);
            if (!emoji.isEmpty())
                e.icon = NotionSidebarIcon::makeEmoji(emoji);
            return e;
        };
        const NotionSidebarEntry plan = entry(QStringLiteral("Launch plan"), QStringLiteral("🚀"), {}, true);
        QList<NotionSidebarEntry> recents{plan, entry(QStringLiteral("Weekly planning"), QStringLiteral("🗓️")),
                                          entry(QStringLiteral("Reading list"), QString()),
                                          entry(QStringLiteral("Design review notes"), QStringLiteral("🎨")),
                                          entry(QStringLiteral("Hiring loop"), QStringLiteral("🤝")),
                                          entry(QStringLiteral("Travel checklist"), QStringLiteral("🧳"))};
        const NotionSidebarEntry wiki = entry(QStringLiteral("Team wiki"), QStringLiteral("📚"), {}, true);
        QList<NotionSidebarEntry> favourites{wiki, entry(QStringLiteral("Onboarding"), QStringLiteral("👋"), {wiki.id}),
                                             entry(QStringLiteral("Release process"), QStringLiteral("📦"), {wiki.id})};
        reader->readAnswer = NotionSidebarReadResult::of(testing::notesSnapshot(
            kBenchPid, {NotionSidebarGroup{NotionSidebarGroupKind::Recents, QStringLiteral("Recents"), recents},
                        NotionSidebarGroup{NotionSidebarGroupKind::Favorites, QStringLiteral("Favorites"), favourites}}));
        NotionSidebarSection::Inputs inputs;
        inputs.pid = kBenchPid;
        inputs.fontSize = 13;
        inputs.titleSpacing = 10;
        NotionSidebarSection section(store, inputs, {});
        section.setAutoFillBackground(true);
        section.resize(280, 10);
        section.show();
        store->requestRefresh();
        store->toggleChildren(store->snapshot()->groups[1].entries[0]);
        reader->readAnswer = NotionSidebarReadResult::of(*store->snapshot());
        store->requestRefresh();
        section.resize(280, section.sizeHint().height());
        section.layout()->activate();
        QImage picture(section.size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(QColor(236, 236, 238));
        section.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        picture.save(path, "PNG");
        NotionSidebarSection::environment() = {};
    }
}
BENCHMARK(BM_NotesSectionPicture)->Iterations(1);

QByteArray photoPng(int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    for (int y = 0; y < edge; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < edge; ++x)
            line[x] = qRgba(x / 4, y / 4, (x + y) / 8, 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void BM_NoteIconThumbnailFrom1024PixelPng(benchmark::State& state)
{
    const QByteArray png = photoPng(1024);
    if (png.size() > NotionSidebarImageCache::maximumDownloadBytes) {
        state.SkipWithError("the source PNG is over the download cap");
        return;
    }
    // The worker's processor time beside its wall time: on a busy machine the two part.
    const auto threadNanoseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    double workerCpuNanoseconds = 0;
    for (auto _ : state) {
        // On the shared pool, as the cache decodes; the time is the worker's.
        struct Result {
            qint64 wall;
            qint64 cpu;
            bool made;
        };
        auto done = std::make_shared<std::promise<Result>>();
        std::future<Result> job = done->get_future();
        SerialQueue::runConcurrently([&png, done, threadNanoseconds] {
            QElapsedTimer timer;
            timer.start();
            const qint64 cpuStart = threadNanoseconds();
            const auto thumbnail = NotionSidebarImageCache::thumbnail(png);
            done->set_value(Result{timer.nsecsElapsed(), threadNanoseconds() - cpuStart, thumbnail.has_value()});
        });
        const Result result = job.get();
        if (!result.made) {
            state.SkipWithError("no thumbnail");
            return;
        }
        state.SetIterationTime(double(result.wall) / 1e9);
        workerCpuNanoseconds += double(result.cpu);
    }
    state.counters["sourceBytes"] = double(png.size());
    state.counters["workerCpuMs"] = benchmark::Counter(workerCpuNanoseconds / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NoteIconThumbnailFrom1024PixelPng)->UseManualTime()->Unit(benchmark::kMillisecond);

// The PNG decoding alone, for comparison: the part of the thumbnail no scaling can save.
void BM_NoteIconPngDecodeOnly(benchmark::State& state)
{
    const QByteArray png = photoPng(1024);
    for (auto _ : state) {
        QImage image;
        image.loadFromData(png, "PNG");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_NoteIconPngDecodeOnly)->Unit(benchmark::kMillisecond);

} // namespace
