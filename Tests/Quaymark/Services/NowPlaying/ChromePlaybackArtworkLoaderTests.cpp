#include "Services/NowPlaying/ChromePlaybackArtworkLoader.hpp"

#include "Support/LocalHttpServer.hpp"
#include "Support/ProcessThreads.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <mutex>

using namespace quaymark;
using quaymark::testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

namespace chrome_playback_artwork_tests {

const QString folder = QStringLiteral("/cache");

struct TargetCase {
    const char* name;
    std::optional<QString> artwork;
    QString page;
    std::optional<QString> remote;
    QString file;
};

TEST(ChromePlaybackArtworkTargetTest, PicksTheThumbnailOrThePagesArtwork)
{
    const TargetCase cases[] = {
        {"video id wins over artwork", "https://img.example/a.png", "https://www.youtube.com/watch?v=abc123&t=5",
         "https://i.ytimg.com/vi/abc123/hqdefault.jpg", "quaymark-youtube-abc123.jpg"},
        {"music subdomain", std::nullopt, "https://music.youtube.com/watch?list=x&v=Q_9-z", "https://i.ytimg.com/vi/Q_9-z/hqdefault.jpg",
         "quaymark-youtube-Q_9-z.jpg"},
        {"short link, first piece", std::nullopt, "https://youtu.be/xyz/extra/piece", "https://i.ytimg.com/vi/xyz/hqdefault.jpg",
         "quaymark-youtube-xyz.jpg"},
        {"channel page falls back", "https://img.example/c.jpg", "https://www.youtube.com/@channel", "https://img.example/c.jpg",
         "quaymark-artwork-https___img_example_c_jpg.img"},
        {"empty v falls back", "https://img.example/c.jpg", "https://www.youtube.com/watch?v=", "https://img.example/c.jpg",
         "quaymark-artwork-https___img_example_c_jpg.img"},
        {"capital scheme", "HTTPS://img.example/d.jpg", "https://radio.example/", "https://img.example/d.jpg",
         "quaymark-artwork-https___img_example_d_jpg.img"},
        {"query and colons", "http://img.example:8080/a?b=c:d", "https://radio.example/", "http://img.example:8080/a?b=c:d",
         "quaymark-artwork-http___img_example_8080_a_b_c_d.img"},
        {"data scheme", "data:image/png;base64,AAAA", "https://radio.example/", std::nullopt, {}},
        {"blob scheme", "blob:https://radio.example/1", "https://radio.example/", std::nullopt, {}},
        {"no artwork", std::nullopt, "https://radio.example/", std::nullopt, {}},
        {"short link without piece", std::nullopt, "https://youtu.be/", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> artwork = c.artwork ? std::optional(QUrl(*c.artwork)) : std::nullopt;
        const auto found = ChromePlaybackArtworkLoader::target(artwork, QUrl(c.page), folder);
        ASSERT_EQ(found.has_value(), c.remote.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->remoteURL, QUrl(*c.remote)) << c.name;
        EXPECT_EQ(found->cachePath, folder + QLatin1Char('/') + c.file) << c.name;
    }
}

TEST(ChromePlaybackArtworkTargetTest, KeysAreCutAfterThePrefix)
{
    const QString longAddress = QStringLiteral("https://img.example/") + QString(300, QLatin1Char('a'));
    const auto found = ChromePlaybackArtworkLoader::target(QUrl(longAddress), QUrl("https://radio.example/"), folder);
    ASSERT_TRUE(found);
    const QString name = QFileInfo(found->cachePath).fileName();
    EXPECT_EQ(name.size(), QStringLiteral("quaymark-").size() + 180 + 4);
    EXPECT_TRUE(name.startsWith(QStringLiteral("quaymark-artwork-https___img_example_aaa")));

    EXPECT_EQ(ChromePlaybackArtworkLoader::sanitizedKey(QStringLiteral("a/../b c?é_-Z9")), QStringLiteral("a____b_c___-Z9"));
}

// Loader over a temporary folder, the local server allowed through its address policy.
class ChromePlaybackArtworkPrefetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        port = server.listen();
        ASSERT_NE(port, 0);
    }

    std::unique_ptr<ChromePlaybackArtworkLoader> makeLoader(bool allowLocal, qint64 maximumBytes = ChromePlaybackArtworkLoader::maximumBytes)
    {
        ChromePlaybackArtworkLoader::Options options;
        options.networkAccessAllowed = [this] { return networkAllowed.load(); };
        if (allowLocal)
            options.addressAllowed = [this](const QHostAddress& address, quint16 target) {
                return address == QHostAddress(QHostAddress::LocalHost) && target == port;
            };
        options.folder = dir.path();
        options.maximumBytes = maximumBytes;
        options.finished = [this](const ChromePlaybackArtworkTarget&, bool written) {
            std::lock_guard guard(lock);
            if (pending)
                pending->set_value(written);
            pending.reset();
        };
        return std::make_unique<ChromePlaybackArtworkLoader>(std::move(options));
    }

    // Prefetches and waits for the download to end; whether it wrote the file.
    bool fetched(ChromePlaybackArtworkLoader& loader, const QString& path)
    {
        std::future<bool> done;
        {
            std::lock_guard guard(lock);
            pending.emplace();
            done = pending->get_future();
        }
        loader.prefetch(QUrl(LocalHttpServer::origin(port) + path.mid(1)), QUrl("https://radio.example/"), Duration(5000));
        return done.get();
    }

    QString cachePath(ChromePlaybackArtworkLoader& loader, const QString& path)
    {
        return loader.target(QUrl(LocalHttpServer::origin(port) + path.mid(1)), QUrl("https://radio.example/"))->cachePath;
    }

    QTemporaryDir dir;
    LocalHttpServer server;
    quint16 port = 0;
    std::atomic<bool> networkAllowed{true};
    std::mutex lock;
    std::optional<std::promise<bool>> pending;
};

TEST_F(ChromePlaybackArtworkPrefetch, WritesOnlySuccessfulBodiesAboveTheMinimumAndWithinTheCap)
{
    const struct {
        const char* path;
        Response response;
        bool written;
    } cases[] = {
        {"/exact", Response{200, QByteArray(500, 'x'), {}, {}, false}, false},
        {"/above", Response{200, QByteArray(501, 'y'), {}, {}, false}, true},
        {"/missing", Response{404, QByteArray(2000, 'z'), {}, {}, false}, false},
        {"/moved", Response{302, QByteArray(2000, 'r'), {{"Location", "/above"}}, {}, false}, false},
        {"/huge", Response{200, QByteArray(4000, 'h'), {}, {}, false}, false},
    };
    auto loader = makeLoader(true, 3000);
    for (const auto& c : cases) {
        server.route(port, c.path, c.response);
        EXPECT_EQ(fetched(*loader, QString::fromLatin1(c.path)), c.written) << c.path;
        QFile file(cachePath(*loader, QString::fromLatin1(c.path)));
        EXPECT_EQ(file.exists(), c.written) << c.path;
        if (c.written && file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(file.readAll(), c.response.body) << c.path;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporaries left behind";
}

TEST_F(ChromePlaybackArtworkPrefetch, RefusesPrivateHostsByDefault)
{
    server.route(port, "/art", Response{200, QByteArray(2000, 'a'), {}, {}, false});
    auto loader = makeLoader(false);
    EXPECT_FALSE(fetched(*loader, QStringLiteral("/art")));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(cachePath(*loader, QStringLiteral("/art"))));
}

TEST_F(ChromePlaybackArtworkPrefetch, LeavesTheCacheAloneWhileOffOrAlreadyCached)
{
    server.route(port, "/art", Response{200, QByteArray(2000, 'n'), {}, {}, false});
    auto loader = makeLoader(true);
    const QString path = cachePath(*loader, QStringLiteral("/art"));
    {
        QFile stub(path);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("short");
    }
    networkAllowed = false;
    loader->prefetch(QUrl(LocalHttpServer::origin(port) + QStringLiteral("art")), QUrl("https://radio.example/"), Duration(5000));
    EXPECT_EQ(QFileInfo(path).size(), 5) << "off: neither removed nor replaced";
    EXPECT_EQ(quaymark::testing::threadsNamed("Quaymark.Chrome"), 0) << "no download yet: no thread for one";

    networkAllowed = true;
    EXPECT_TRUE(fetched(*loader, QStringLiteral("/art"))) << "a short file counts as missing";
    EXPECT_EQ(quaymark::testing::threadsNamed("Quaymark.Chrome"), 1);
    EXPECT_EQ(QFileInfo(path).size(), 2000);
    EXPECT_EQ(server.requests().size(), 1);

    // Cached now: no further request. A second target's download shows the first was not queued.
    server.route(port, "/other", Response{200, QByteArray(600, 'o'), {}, {}, false});
    loader->prefetch(QUrl(LocalHttpServer::origin(port) + QStringLiteral("art")), QUrl("https://radio.example/"), Duration(5000));
    EXPECT_TRUE(fetched(*loader, QStringLiteral("/other")));
    EXPECT_EQ(server.requests().size(), 2);
    loader.reset();
    EXPECT_EQ(quaymark::testing::threadsNamedOnceGone("Quaymark.Chrome"), 0);
}

} // namespace chrome_playback_artwork_tests
