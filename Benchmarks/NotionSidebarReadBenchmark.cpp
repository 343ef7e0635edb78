// One Notion notes read over a cache of 2,000 blocks (pages with sub-pages and text blocks): the
// recents, 60 favourites and 40 private pages, 10 of them unfolded, up to the 200-entry limit.

#include "App/Notes/NotionCacheBuilder.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Notes/Notion/NotionSidebarService.hpp"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace quaymark;

namespace {

const QString benchUser = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString benchSpace = QStringLiteral("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
const QString benchView = QStringLiteral("cccccccc-cccc-4ccc-8ccc-cccccccccccc");

QString benchID(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 16, QLatin1Char('0'));
}

struct BenchNotionCache {
    QTemporaryDir dir;
    QSet<QUuid> expanded;
    QByteArray recents;

    BenchNotionCache()
    {
        NotionCacheBuilder cache;
        // 100 top-level pages, each with 4 sub-pages and 15 text blocks: 2,000 blocks.
        int next = 1000;
        QStringList favorites;
        QStringList privatePages;
        for (int page = 0; page < 100; ++page) {
            QStringList children;
            for (int sub = 0; sub < 4; ++sub) {
                const QString id = benchID(next++);
                children.append(id);
                cache.blocks.append(NotionCacheBuilder::page(id, QStringLiteral("Sub %1.%2").arg(page).arg(sub), benchUser,
                                                             benchSpace, QStringLiteral("📄"), benchID(page)));
            }
            for (int line = 0; line < 15; ++line) {
                const QString id = benchID(next++);
                children.append(id);
                cache.blocks.append(NotionCacheBuilder::textBlock(id, QStringLiteral("text"), QStringLiteral("Line %1").arg(line),
                                                                  benchID(page), benchUser, benchSpace));
            }
            NotionCacheBuilder::Block block =
                NotionCacheBuilder::page(benchID(page), QStringLiteral("Page %1").arg(page), benchUser, benchSpace,
                                         QStringLiteral("🗂️"), std::nullopt, children);
            block.editedAt = 1'700'000'000'000 + page;
            cache.blocks.append(block);
            (page < 60 ? favorites : privatePages).append(benchID(page));
            if (page % 10 == 0)
                expanded.insert(QUuid::fromString(benchID(page)));
        }
        cache.userRoots.append({benchUser, NotionCacheBuilder::idList({benchView})});
        cache.spaceViews.append(
            {benchView, benchSpace, benchUser, 1, NotionCacheBuilder::idList(favorites), NotionCacheBuilder::idList(privatePages)});
        cache.write(dir.filePath(QStringLiteral("notion.db")));
        QJsonArray value;
        for (int page = 50; page < 70; ++page)
            value.append(QJsonObject{{"metadata", QJsonObject{{"pointer", QJsonObject{{"table", "block"}, {"spaceId", benchSpace},
                                                                                       {"id", benchID(page)}}}}}});
        recents = QByteArray(1, '\x01') + QJsonDocument(QJsonObject{{"value", value}}).toJson(QJsonDocument::Compact);
    }
};

void BM_NotionSidebarRead(benchmark::State& state)
{
    BenchNotionCache cache;
    NotionSidebarService::Options options;
    options.directory = cache.dir.path();
    const QDateTime launched = QDateTime::currentDateTimeUtc();
    options.session = [launched](qint32) { return std::optional<QDateTime>(launched); };
    options.localStorage = [&](QByteArrayView, const QString&) { return std::optional<QByteArray>(cache.recents); };
    NotionSidebarService service(options);
    qsizetype entries = 0;
    for (auto _ : state) {
        const NotionSidebarReadResult result =
            QCoro::waitFor(service.read(1, cache.expanded, std::make_shared<NotionSidebarCancellation>()));
        if (result.kind != NotionSidebarReadResult::Kind::Snapshot) {
            state.SkipWithError("the read did not give a snapshot");
            break;
        }
        entries = 0;
        for (const NotionSidebarGroup& group : result.snapshot->groups)
            entries += group.entries.size();
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_NotionSidebarRead)->Unit(benchmark::kMillisecond);

} // namespace
