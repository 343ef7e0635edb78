// The drawer's thumbnails: cached by file version and size, misses remembered, every store
// bounded, the backend off the main thread, and the desktop's cache behind it.
#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace quaymark;

namespace {

constexpr int kServiceWaitMs = 30000;

// Answers a red picture for paths ending in ".png", none otherwise; counts calls, remembers the
// thread of each, and can hold its calls until released.
class RecordingThumbnails final : public platform::Thumbnails {
public:
    std::optional<QImage> thumbnail(const QString& path, QSize size) override
    {
        {
            QMutexLocker lock(&mutex);
            paths.append(path);
            threads.append(QThread::currentThread());
        }
        if (held)
            gate.acquire();
        if (!path.endsWith(QLatin1String(".png")))
            return std::nullopt;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
    int calls()
    {
        QMutexLocker lock(&mutex);
        return int(paths.size());
    }

    QMutex mutex;
    QStringList paths;
    QList<QThread*> threads;
    std::atomic_bool held = false;
    QSemaphore gate;
};

// Passes to a real backend, remembering the threads it ran on.
class ThreadRecordingThumbnails final : public platform::Thumbnails {
public:
    explicit ThreadRecordingThumbnails(std::shared_ptr<platform::Thumbnails> inner) : m_inner(std::move(inner)) {}
    std::optional<QImage> thumbnail(const QString& path, QSize size) override
    {
        {
            QMutexLocker lock(&mutex);
            threads.append(QThread::currentThread());
        }
        return m_inner->thumbnail(path, size);
    }
    QMutex mutex;
    QList<QThread*> threads;

private:
    std::shared_ptr<platform::Thumbnails> m_inner;
};

FinderDrawerFileItem fileItem(const QString& path, qint64 modified = 1'700'000'000, std::optional<qint64> size = 1024)
{
    FinderDrawerFileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.iconURL = item.url;
    item.id = path;
    item.name = QFileInfo(path).fileName();
    item.modifiedAt = QDateTime::fromSecsSinceEpoch(modified, Qt::UTC);
    item.fileSize = size;
    return item;
}

class FinderDrawerThumbnailServiceTest : public ::testing::Test {
protected:
    // Waits until every job has come back to the main thread.
    void drain()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return backend->calls() >= expectedCalls && service.jobCount() == 0; }, kServiceWaitMs));
    }

    std::shared_ptr<RecordingThumbnails> backend = std::make_shared<RecordingThumbnails>();
    FinderDrawerThumbnailService service{backend};
    int expectedCalls = 0;
};

TEST_F(FinderDrawerThumbnailServiceTest, KeysFollowTheFilesVersionAndTheSize)
{
    EXPECT_EQ(FinderDrawerThumbnailService::key(fileItem("/a/b c.png", 1'700'000'000, 42), QSize(72, 72)),
              "/a/b c.png|72x72|1700000000.0|42");
    FinderDrawerFileItem undated = fileItem("/a/b.png");
    undated.modifiedAt.reset();
    undated.fileSize.reset();
    EXPECT_EQ(FinderDrawerThumbnailService::key(undated, QSize(720, 520)), "/a/b.png|720x520|0.0|0");
    struct Case {
        qint64 msecs;
        const char* seconds;
    };
    // An edit within the same second gives a new key.
    for (const Case& c : {Case{1'700'000'000'900, "1700000000.9"}, Case{12'250, "12.25"}, Case{12'000, "12.0"},
                          Case{1'700'000'000'001, "1700000000.001"}}) {
        FinderDrawerFileItem dated = fileItem("/a/b.png");
        dated.modifiedAt = QDateTime::fromMSecsSinceEpoch(c.msecs, Qt::UTC);
        EXPECT_EQ(FinderDrawerThumbnailService::key(dated, QSize(72, 72)), QStringLiteral("/a/b.png|72x72|%1|1024").arg(c.seconds))
            << c.msecs;
    }
}

TEST_F(FinderDrawerThumbnailServiceTest, AThumbnailIsMadeOnceThenServedFromTheCacheBeforeTheCallReturns)
{
    const FinderDrawerFileItem item = fileItem("/pictures/one.png");
    int delivered = 0;
    service.request(item, QSize(72, 72), [&](QImage image) {
        EXPECT_EQ(image.size(), QSize(72, 72));
        ++delivered;
    });
    EXPECT_EQ(delivered, 0) << "a new thumbnail arrives later";
    expectedCalls = 1;
    drain();
    ASSERT_EQ(delivered, 1);
    EXPECT_NE(backend->threads.value(0), QThread::currentThread());

    bool returned = false;
    bool deliveredBeforeReturn = false;
    service.request(item, QSize(72, 72), [&](QImage) { deliveredBeforeReturn = !returned; });
    returned = true;
    EXPECT_TRUE(deliveredBeforeReturn);
    EXPECT_EQ(backend->calls(), 1);

    // Another size or a newer version is a new thumbnail.
    service.request(item, QSize(360, 260), [](QImage) {});
    service.request(fileItem("/pictures/one.png", 1'700'000'100), QSize(72, 72), [](QImage) {});
    expectedCalls = 3;
    drain();
    EXPECT_EQ(backend->calls(), 3);
}

TEST_F(FinderDrawerThumbnailServiceTest, AFileWithoutThumbnailIsAskedOnceUntilItChanges)
{
    const FinderDrawerFileItem item = fileItem("/notes/list.txt");
    bool completed = false;
    std::optional<bool> outcome;
    service.request(item, QSize(72, 72), [&](QImage) { completed = true; });
    expectedCalls = 1;
    drain();
    service.request(item, QSize(72, 72), [&](QImage) { completed = true; });
    service.requestOutcome(item, QSize(72, 72), [&](std::optional<QImage> image) { outcome = image.has_value(); });
    EXPECT_FALSE(completed) << "no thumbnail, no completion";
    EXPECT_EQ(outcome, std::optional<bool>(false)) << "the miss is told at once";
    EXPECT_EQ(backend->calls(), 1);

    service.request(fileItem("/notes/list.txt", 1'700'000'500), QSize(72, 72), [](QImage) {});
    expectedCalls = 2;
    drain();
    EXPECT_EQ(backend->calls(), 2);
}

TEST_F(FinderDrawerThumbnailServiceTest, FoldersCostNoBackendCall)
{
    FinderDrawerFileItem folder = fileItem("/pictures");
    folder.isDirectory = true;
    std::optional<bool> outcome;
    service.requestOutcome(folder, QSize(72, 72), [&](std::optional<QImage> image) { outcome = image.has_value(); });
    EXPECT_EQ(outcome, std::optional<bool>(false));
    QTest::qWait(1);
    EXPECT_EQ(backend->calls(), 0);
}

TEST_F(FinderDrawerThumbnailServiceTest, TheCacheAndTheMissesAreBoundedByCount)
{
    const int pictures = FinderDrawerThumbnailService::kCacheLimit + 20;
    const int misses = FinderDrawerThumbnailService::kMissLimit + 20;
    const int large = FinderDrawerThumbnailService::kLargeCacheLimit + 10;
    for (int i = 0; i < pictures + misses + large; ++i) {
        const bool isLarge = i >= pictures + misses;
        const QString path = i < pictures || isLarge ? QStringLiteral("/p/%1.png").arg(i) : QStringLiteral("/t/%1.txt").arg(i);
        service.request(fileItem(path), isLarge ? QSize(720, 520) : QSize(72, 72), [](QImage) {});
        // Keep the waiting line short, so nothing is dropped from it.
        if (i % 100 == 99) {
            expectedCalls = i + 1;
            drain();
        }
    }
    expectedCalls = pictures + misses + large;
    drain();
    ASSERT_EQ(backend->calls(), pictures + misses + large);
    // The inspector's large pictures are kept apart and do not push out the list's small ones.
    EXPECT_EQ(service.cachedCount(), FinderDrawerThumbnailService::kCacheLimit + FinderDrawerThumbnailService::kLargeCacheLimit);
    EXPECT_TRUE(service.cached(FinderDrawerThumbnailService::key(fileItem(QStringLiteral("/p/%1.png").arg(pictures - 1)), QSize(72, 72))));
    EXPECT_EQ(service.missCount(), FinderDrawerThumbnailService::kMissLimit);
}

TEST_F(FinderDrawerThumbnailServiceTest, TheWaitingLineKeepsTheNewestRequestsAndMergesRepeats)
{
    backend->held = true;
    // Both workers are busy with these two.
    for (int i = 0; i < FinderDrawerThumbnailService::kWorkerThreads; ++i)
        service.request(fileItem(QStringLiteral("/busy/%1.png").arg(i)), QSize(72, 72), [](QImage) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->calls() == FinderDrawerThumbnailService::kWorkerThreads; }, kServiceWaitMs));
    const int queued = FinderDrawerThumbnailService::kQueueLimit + 10;
    QList<int> delivered;
    for (int i = 0; i < queued; ++i)
        service.request(fileItem(QStringLiteral("/rows/%1.png").arg(i)), QSize(72, 72), [&delivered, i](QImage) { delivered.append(i); });
    int repeats = 0;
    service.request(fileItem("/rows/0.png"), QSize(72, 72), [&](QImage) { ++repeats; }); // already dropped: asked anew
    service.request(fileItem("/rows/100.png"), QSize(72, 72), [&](QImage) { ++repeats; });
    EXPECT_EQ(service.queuedCount(), FinderDrawerThumbnailService::kQueueLimit);

    backend->held = false;
    backend->gate.release(queued + 10);
    expectedCalls = FinderDrawerThumbnailService::kWorkerThreads + FinderDrawerThumbnailService::kQueueLimit;
    drain();
    // Rows 0 to 9 were dropped by the line's bound, row 10 when row 0 was asked anew.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == FinderDrawerThumbnailService::kQueueLimit - 1; }, kServiceWaitMs));
    EXPECT_EQ(backend->calls(), expectedCalls) << "one call per key kept";
    EXPECT_EQ(delivered.size(), FinderDrawerThumbnailService::kQueueLimit - 1);
    EXPECT_FALSE(delivered.contains(0)) << "the oldest waiting requests were dropped";
    EXPECT_FALSE(delivered.contains(10));
    EXPECT_TRUE(delivered.contains(11));
    EXPECT_TRUE(delivered.contains(queued - 1));
    EXPECT_EQ(repeats, 2) << "repeats of a waiting key share its answer";
}

TEST(FinderDrawerThumbnailServiceFilesTest, RealPicturesAndPdfsAreMadeOffTheMainThread)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath("photo.png");
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString pdf = folder.filePath("paper.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 200), "first page");
    }
    auto backend = std::make_shared<ThreadRecordingThumbnails>(
        std::make_shared<platform::FreedesktopThumbnails>(folder.filePath("cache/thumbnails")));
    FinderDrawerThumbnailService service(backend);
    QStringList expected{picture};
    if (QUAYMARK_HAS_PDF_MODULE) {
        ASSERT_TRUE(platform::FreedesktopThumbnails::readsPdf());
        expected << pdf;
    }
    QHash<QString, QSize> sizes;
    for (const QString& path : expected)
        service.request(FinderDrawerThumbnailService::fileItem(path), QSize(72, 72), [&sizes, path](QImage made) { sizes.insert(path, made.size()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizes.size() == expected.size(); }, kServiceWaitMs));
    EXPECT_EQ(sizes.value(picture), QSize(72, 54));
    if (expected.size() > 1) {
        EXPECT_EQ(sizes.value(pdf).height(), 72);
    }
    QMutexLocker lock(&backend->mutex);
    ASSERT_EQ(backend->threads.size(), expected.size());
    for (QThread* thread : backend->threads)
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
}

TEST(FinderDrawerThumbnailServiceFilesTest, DescribesAFileOffTheMainThread)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("data.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300, 'x'));
    file.close();
    ASSERT_TRUE(QFile::link(path, folder.filePath("link.bin")));
    FinderDrawerThumbnailService service(nullptr);
    QList<FinderDrawerFileItem> items;
    for (const QString name : {"data.bin", "link.bin", ""})
        service.describe(QUrl::fromLocalFile(folder.filePath(name)), [&](FinderDrawerFileItem item) { items.append(item); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return items.size() == 3; }, kServiceWaitMs));
    EXPECT_EQ(items[0].fileSize, 300);
    EXPECT_FALSE(items[0].isAlias);
    EXPECT_TRUE(items[0].modifiedAt.has_value());
    EXPECT_TRUE(items[1].isAlias);
    EXPECT_EQ(items[1].iconURL, QUrl::fromLocalFile(path));
    EXPECT_TRUE(items[2].isDirectory);
}

} // namespace
