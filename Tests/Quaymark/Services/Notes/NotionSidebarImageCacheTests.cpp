#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"

#include "../EventLoopWait.hpp"
#include "Support/LocalHttpServer.hpp"
#include "Services/Notes/Icons/NotionSidebarIconTransport.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <coroutine>
#include <deque>

namespace quaymark {
namespace {

QByteArray iconPng(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers from `bodies` (none for an address it lacks); while `holding`, answers wait for release().
struct ScriptedIconDownloads final : NotionSidebarIconDownloads {
    struct Held {
        std::coroutine_handle<> handle;
        bool released = false;
    };
    struct Wait {
        std::shared_ptr<Held> held;
        bool await_ready() const noexcept { return held->released; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { held->handle = handle; }
        void await_resume() const noexcept {}
    };

    QCoro::Task<std::optional<QByteArray>> download(QUrl url) override
    {
        asked.append(url);
        if (holding) {
            auto held = std::make_shared<Held>();
            waiting.push_back(held);
            Wait released{held};
            co_await released;
        }
        if (bodies.contains(url))
            co_return bodies.value(url);
        co_return std::nullopt;
    }
    void release()
    {
        holding = false;
        for (auto& held : std::exchange(waiting, {})) {
            held->released = true;
            if (held->handle)
                held->handle.resume();
        }
    }

    QHash<QUrl, QByteArray> bodies;
    QList<QUrl> asked;
    bool holding = false;
    std::deque<std::shared_ptr<Held>> waiting;
};

struct NoteIconCacheFixture : ::testing::Test {
    ManualClock clock;
    bool networkOn = true;
    std::shared_ptr<ScriptedIconDownloads> downloads = std::make_shared<ScriptedIconDownloads>();
    NotionSidebarImageCache cache{{downloads, &clock, [this] { return networkOn; }}};

    static QUrl address(int n) { return QUrl(QStringLiteral("https://icons.example/%1.png").arg(n)); }

    // Starts a load; its answer lands in the returned slot once it has come.
    std::shared_ptr<std::optional<std::optional<QByteArray>>> start(QUrl url)
    {
        auto slot = std::make_shared<std::optional<std::optional<QByteArray>>>();
        [](NotionSidebarImageCache* cache, QUrl url, std::shared_ptr<std::optional<std::optional<QByteArray>>> slot) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QByteArray>> loading = cache->load(url);
            *slot = co_await loading;
        }(&cache, std::move(url), slot);
        return slot;
    }
    std::optional<QByteArray> load(QUrl url)
    {
        auto slot = start(std::move(url));
        EXPECT_TRUE(waitUntil([&] { return slot->has_value(); }, 30000));
        return slot->value_or(std::nullopt);
    }
};

TEST_F(NoteIconCacheFixture, AThumbnailIsKeptAndNothingIsAnsweredOrRecordedWhileNetworkAccessIsOff)
{
    downloads->bodies.insert(address(1), iconPng(64, 64));
    ASSERT_TRUE(load(address(1)));
    EXPECT_TRUE(load(address(1)));
    EXPECT_EQ(downloads->asked.size(), 1);

    networkOn = false;
    EXPECT_EQ(load(address(1)), std::nullopt);
    EXPECT_EQ(load(address(2)), std::nullopt);
    EXPECT_EQ(downloads->asked.size(), 1);
    EXPECT_EQ(cache.failureCount(), 0);
}

TEST_F(NoteIconCacheFixture, AFailedAddressIsLeftAloneFor60Seconds)
{
    EXPECT_EQ(load(address(1)), std::nullopt);
    EXPECT_EQ(cache.failureCount(), 1);
    clock.advance(seconds(59));
    EXPECT_EQ(load(address(1)), std::nullopt);
    EXPECT_EQ(downloads->asked.size(), 1);
    clock.advance(seconds(1));
    downloads->bodies.insert(address(1), iconPng(16, 16));
    EXPECT_TRUE(load(address(1)));
    EXPECT_EQ(downloads->asked.size(), 2);
}

TEST_F(NoteIconCacheFixture, CallersAskingAtOnceShareOneDownload)
{
    downloads->bodies.insert(address(1), iconPng(40, 40));
    downloads->holding = true;
    auto first = start(address(1));
    auto second = start(address(1));
    auto third = start(address(1));
    EXPECT_EQ(downloads->asked.size(), 1);
    EXPECT_EQ(cache.pendingCount(), 1);
    downloads->release();
    ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value() && third->has_value(); }, 30000));
    ASSERT_TRUE(first->value());
    EXPECT_EQ(second->value(), first->value());
    EXPECT_EQ(third->value(), first->value());
    EXPECT_EQ(cache.thumbnailCount(), 1);
    EXPECT_EQ(cache.pendingCount(), 0);
}

TEST_F(NoteIconCacheFixture, BothMapsStayWithin200Entries)
{
    const QByteArray png = iconPng(8, 8);
    for (int n = 0; n < 201; ++n)
        downloads->bodies.insert(address(n), png);
    for (int n = 0; n < 201; ++n)
        ASSERT_TRUE(load(address(n)));
    EXPECT_EQ(cache.thumbnailCount(), 200); // the 201st evicted exactly one

    for (int n = 1000; n < 1200; ++n)
        EXPECT_EQ(load(address(n)), std::nullopt);
    EXPECT_EQ(cache.failureCount(), 200);
    EXPECT_EQ(load(address(1200)), std::nullopt);
    EXPECT_EQ(cache.failureCount(), 1); // emptied first
}

TEST(NoteIconThumbnail, TheLongerSideFillsTheSquareAndTheOtherIsCentred)
{
    const std::optional<QByteArray> png = NotionSidebarImageCache::thumbnail(iconPng(20, 80, Qt::blue));
    ASSERT_TRUE(png);
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(*png, "PNG"));
    EXPECT_EQ(thumbnail.size(), QSize(36, 36));
    // 9 pixels wide, from x = 13.5 to 22.5: transparent outside, opaque inside.
    EXPECT_EQ(qAlpha(thumbnail.pixel(12, 18)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(18, 18)), 255);
    EXPECT_EQ(qAlpha(thumbnail.pixel(23, 18)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(18, 1)), 255);
}

TEST(NoteIconThumbnail, RefusesWhatIsNoImageOrTooLarge)
{
    EXPECT_EQ(NotionSidebarImageCache::thumbnail(QByteArray()), std::nullopt);
    EXPECT_EQ(NotionSidebarImageCache::thumbnail(QByteArray("<html>not an icon</html>")), std::nullopt);
    QByteArray padded = iconPng(4, 4);
    padded.append(QByteArray(NotionSidebarImageCache::maximumDownloadBytes - padded.size(), '\0'));
    EXPECT_TRUE(NotionSidebarImageCache::thumbnail(padded)); // exactly 1 MiB
    padded.append('\0');
    EXPECT_EQ(NotionSidebarImageCache::thumbnail(padded), std::nullopt);
}

// The transport against a local server: the test lets the first hop be plain http on the loopback
// address; every redirect keeps the program's own rule.
struct NoteIconTransportFixture : ::testing::Test {
    testing::LocalHttpServer server;
    quint16 port = server.listen();
    NotionSidebarIconTransport transport{{[](const QHostAddress& address, quint16) { return address.isLoopback(); },
                                          [](const QUrl& url, bool redirect) {
                                              return redirect ? NotionSidebarIconTransport::isAllowedHop(url)
                                                              : url.scheme() == QLatin1String("http");
                                          },
                                          64}};

    QUrl at(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path))); }
    std::optional<QByteArray> fetch(const QUrl& url)
    {
        auto slot = std::make_shared<std::optional<std::optional<QByteArray>>>();
        [](NotionSidebarIconTransport* transport, QUrl url,
           std::shared_ptr<std::optional<std::optional<QByteArray>>> slot) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QByteArray>> downloading = transport->download(url);
            *slot = co_await downloading;
        }(&transport, url, slot);
        EXPECT_TRUE(waitUntil([&] { return slot->has_value(); }, 30000));
        return slot->value_or(std::nullopt);
    }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const auto& request : server.requests())
            out << request.target;
        return out;
    }
};

TEST_F(NoteIconTransportFixture, AnswersTheBodyOfA200WithinTheCapAndNothingElse)
{
    ASSERT_NE(port, 0);
    struct Case {
        const char* path;
        int status;
        QByteArray body;
        bool answered;
    };
    const QList<Case> cases{
        {"/ok", 200, QByteArray(64, 'x'), true},
        {"/over", 200, QByteArray(65, 'x'), false},
        {"/not-modified", 304, QByteArray(), false},
        {"/partial", 206, QByteArray(10, 'x'), false},
        {"/missing", 404, QByteArray("no"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.route(port, c.path, {c.status, c.body, {}, {}, false, {}});
        const std::optional<QByteArray> body = fetch(at(c.path));
        EXPECT_EQ(body.has_value(), c.answered);
        if (c.answered) {
            EXPECT_EQ(*body, c.body);
        }
    }
    // No cookie is kept and none is sent.
    server.route(port, "/cookie", {200, "a", {{"Set-Cookie", "session=secret"}}, {}, false, {}});
    ASSERT_TRUE(fetch(at("/cookie")));
    ASSERT_TRUE(fetch(at("/ok")));
    EXPECT_FALSE(server.requests().last().headers.contains("cookie"));
}

TEST_F(NoteIconTransportFixture, ARedirectToPlainHttpIsRefusedBeforeItIsAsked)
{
    ASSERT_NE(port, 0);
    const QByteArray second = at("/second").toString().toLatin1();
    server.route(port, "/first", {302, QByteArray(), {{"Location", second}}, {}, false, {}});
    server.route(port, "/second", {200, "icon", {}, {}, false, {}});
    EXPECT_EQ(fetch(at("/first")), std::nullopt);
    EXPECT_EQ(targets(), QList<QByteArray>{"/first"});
}

TEST(NoteIconTransport, OnlyHttpsAddressesWithAHostAndNoCredentialsAreHops)
{
    const QList<std::pair<const char*, bool>> cases{
        {"https://www.notion.so/icons/a.png", true},
        {"http://www.notion.so/icons/a.png", false},
        {"https://user:pass@www.notion.so/a.png", false},
        {"https:///a.png", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(NotionSidebarIconTransport::isAllowedHop(QUrl(QString::fromLatin1(url))), allowed) << url;
}

} // namespace
} // namespace quaymark
