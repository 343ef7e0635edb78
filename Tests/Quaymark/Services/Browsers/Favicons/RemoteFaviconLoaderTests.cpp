#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"

#include "Support/LocalHttpServer.hpp"
#include "Support/ProcessThreads.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <atomic>
#include <future>

using namespace quaymark;
using quaymark::testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

namespace {

QByteArray remoteFaviconPNG(QRgb colour, int side = 8)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG that decodes but is larger than an icon may be: noise does not compress.
QByteArray remoteFaviconNoisePNG(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

Response remoteFaviconPage(const QByteArray& head)
{
    return Response{200, "<html><head>" + head + "</head><body>page</body></html>", {{"Content-Type", "text/html"}}, {}, false};
}

Response remoteFaviconRedirect(const QByteArray& location)
{
    return Response{302, {}, {{"Location", location}}, {}, false};
}

} // namespace

// ---- The pure parts ---------------------------------------------------------------------------

TEST(RemoteFaviconOrigin, KeepsSchemeHostAndNamedPortOnly)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"https://example.com/a/b?q=1#f", "https://example.com/"},
        {"HTTPS://Example.COM/x", "https://example.com/"},
        {"http://user:secret@example.com:8080/path", "http://example.com:8080/"},
        {"https://example.com:443/", "https://example.com:443/"},
        {"http://[::1]:81/", "http://[::1]:81/"},
        {"ftp://example.com/file", std::nullopt},
        {"file:///etc/hosts", std::nullopt},
        {"about:blank", std::nullopt},
        {"example.com/page", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(RemoteFaviconLoader::originPrefix(address), expected) << qPrintable(address);
}

TEST(RemoteFaviconHtml, ReadsAttributesInEveryQuoting)
{
    const std::vector<std::tuple<QString, QString, std::optional<QString>>> cases = {
        {"rel", R"(<link rel="shortcut icon" href="/a.ico">)", "shortcut icon"},
        {"href", R"(<link rel='icon' href='/b.png'>)", "/b.png"},
        {"rel", R"(<link rel=icon href=/c.png>)", "icon"},
        {"href", R"(<link rel=icon href=/c.png>)", "/c.png"},
        {"HREF", R"(<LINK REL="ICON" Href = "/d.png" >)", "/d.png"},
        {"href", R"(<link href="" rel="icon">)", ""},
        {"href", R"(<link rel="icon">)", std::nullopt},
        {"h.ef", R"(<link rel="icon" href="/e.png">)", std::nullopt},
    };
    for (const auto& [name, tag, expected] : cases)
        EXPECT_EQ(RemoteFaviconLoader::htmlAttribute(name, tag), expected) << qPrintable(tag);
}

TEST(RemoteFaviconHtml, CollectsIconLinksInDocumentOrder)
{
    const QUrl base(QStringLiteral("https://example.com/news/today.html"));
    const QString page = QStringLiteral(R"(
        <link rel="stylesheet" href="/style.css">
        <link href="rel/first.png" rel="apple-touch-icon">
        <LINK REL='Shortcut Icon' HREF='//cdn.example.com/second.ico'>
        <link rel=mask-icon href=/third.svg?x=1&amp;y=2>
        <link rel="icon" href="/third.svg?x=1&y=2">
        <link rel="icon" href="ftp://example.com/not.ico">
        <link rel="icon">
        <link rel="icon" href=" &#x2F;fourth.png ">
        <link rel="icon" href="/fifth.png">)");
    const QList<QUrl> urls = RemoteFaviconLoader::faviconURLs(page, base);
    const QStringList expected = {"https://example.com/news/rel/first.png", "https://cdn.example.com/second.ico",
                                  "https://example.com/third.svg?x=1&y=2", "https://example.com/fourth.png"};
    QStringList texts;
    for (const QUrl& url : urls)
        texts << url.toString();
    EXPECT_EQ(texts, expected);
}

TEST(RemoteFaviconHtml, LinksTheCallerRefusesDoNotCountTowardsTheLimit)
{
    const QString page = QStringLiteral(R"(<link rel=icon href="https://other.net/1.png">
        <link rel=icon href="https://other.net/2.png"><link rel=icon href="/3.png"><link rel=icon href="/4.png">)");
    const auto urls = RemoteFaviconLoader::faviconURLs(page, QUrl("https://example.com/"), 2, [](const QUrl& url) {
        return url.host() == QLatin1String("example.com");
    });
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].path(), "/3.png");
    EXPECT_EQ(urls[1].path(), "/4.png");
}

TEST(RemoteFaviconAnswer, AcceptsOnlySuccessfulImageBodiesWithinTheLimit)
{
    const QByteArray png = remoteFaviconPNG(qRgb(10, 20, 30));
    const RemoteFaviconResponse ok{200, QUrl("https://example.com/favicon.ico")};
    const struct {
        const char* name;
        std::optional<QByteArray> body;
        std::optional<RemoteFaviconResponse> response;
        qint64 limit;
        bool accepted;
    } cases[] = {
        {"image", png, ok, 1'000'000, true},
        {"created answer", png, RemoteFaviconResponse{204, {}}, 1'000'000, true},
        {"not found", png, RemoteFaviconResponse{404, {}}, 1'000'000, false},
        {"redirect status", png, RemoteFaviconResponse{301, {}}, 1'000'000, false},
        {"no response", png, std::nullopt, 1'000'000, false},
        {"no body", std::nullopt, ok, 1'000'000, false},
        {"empty body", QByteArray(), ok, 1'000'000, false},
        {"html body", QByteArray("<html>not an icon</html>"), ok, 1'000'000, false},
        {"truncated image", png.left(png.size() / 2), ok, 1'000'000, false},
        {"over the limit", png, ok, png.size() - 1, false},
        {"at the limit", png, ok, png.size(), true},
    };
    for (const auto& c : cases) {
        const auto answer = RemoteFaviconLoader::decodedImageData(c.body, c.response, c.limit);
        EXPECT_EQ(answer.has_value(), c.accepted) << c.name;
        if (answer) {
            EXPECT_EQ(*answer, *c.body) << c.name;
        }
    }
}

TEST(RemoteFaviconAddresses, RefusesEveryNonPublicAddress)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"93.184.216.34", true},  {"8.8.8.8", true},       {"2606:4700::1111", true},  {"127.0.0.1", false},
        {"127.9.9.9", false},     {"10.1.2.3", false},     {"172.16.0.1", false},      {"172.31.255.255", false},
        {"172.32.0.1", true},     {"192.168.1.1", false},  {"169.254.169.254", false}, {"100.64.0.1", false},
        {"0.0.0.0", false},       {"224.0.0.1", false},    {"255.255.255.255", false}, {"::1", false},
        {"::", false},            {"fe80::1", false},      {"fd12:3456::1", false},    {"fc00::1", false},
        {"ff02::1", false},       {"::ffff:127.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"::ffff:8.8.8.8", true},
        {"64:ff9b::a00:1", false}, {"64:ff9b::808:808", true}, {"2001:db8::1", false},
    };
    for (const auto& [text, isPublic] : cases)
        EXPECT_EQ(RemoteFaviconLoader::isPublicAddress(QHostAddress(QString::fromLatin1(text))), isPublic) << text;
}

TEST(RemoteFaviconAddresses, FollowsOnlyTheSiteAndNeverDowngrades)
{
    const struct {
        const char* target;
        const char* site;
        const char* scheme;
        bool allowed;
    } cases[] = {
        {"https://example.com/icon.png", "example.com", "https", true},
        {"https://static.example.com/icon.png", "example.com", "https", true},
        {"https://static.example.com/icon.png", "www.example.com", "https", true},
        {"https://EXAMPLE.com/icon.png", "example.com", "https", true},
        {"https://badexample.com/icon.png", "example.com", "https", false},
        {"https://example.com.evil.net/icon.png", "example.com", "https", false},
        {"https://other.net/icon.png", "example.com", "https", false},
        {"https://www.co.uk/x.png", "www.co.uk", "https", true},
        {"http://example.com/icon.png", "example.com", "https", false},
        {"http://example.com/icon.png", "example.com", "http", true},
        {"https://example.com/icon.png", "example.com", "http", true},
        {"ftp://example.com/icon.png", "example.com", "http", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteFaviconLoader::isAllowedTarget(QUrl(c.target), c.site, c.scheme), c.allowed) << c.target;
}

TEST(RemoteFaviconAddresses, AnHttpSiteWithoutPortIsAskedOverHttpsFirst)
{
    const auto texts = [](const QString& origin) {
        QStringList list;
        for (const QUrl& url : RemoteFaviconLoader::requestBases(origin))
            list << url.toString();
        return list;
    };
    EXPECT_EQ(texts("http://example.com/"), QStringList({"https://example.com/", "http://example.com/"}));
    EXPECT_EQ(texts("http://example.com:8080/"), QStringList({"http://example.com:8080/"}));
    EXPECT_EQ(texts("https://example.com/"), QStringList({"https://example.com/"}));
}

// ---- Against a local server -------------------------------------------------------------------

class RemoteFaviconLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = server.listen();
        ASSERT_NE(port, 0);
        allowedPorts << port;
        makeLoader();
    }

    void makeLoader(RemoteFaviconLoader::Limits limits = shortLimits())
    {
        RemoteFaviconLoader::Options options;
        options.networkAccessAllowed = [this] { return networkAllowed.load(); };
        options.clock = &clock;
        options.limits = limits;
        options.addressAllowed = [this](const QHostAddress& address, quint16 target) {
            QMutexLocker locker(&portsLock);
            // Any loopback address, so that "localhost" is refused only for being another host.
            return address.isLoopback() && allowedPorts.contains(target);
        };
        loader = std::make_shared<RemoteFaviconLoader>(std::move(options));
    }

    static RemoteFaviconLoader::Limits shortLimits()
    {
        RemoteFaviconLoader::Limits limits;
        limits.passWait = Duration(3000);
        limits.requestIdleTimeout = Duration(500);
        limits.resourceTimeout = Duration(800);
        return limits;
    }

    quint16 allowedPort()
    {
        const quint16 extra = server.listen();
        QMutexLocker locker(&portsLock);
        allowedPorts << extra;
        return extra;
    }

    // As the icon service calls it: from a worker thread.
    QHash<QString, QByteArray> fetch(const QStringList& urls, bool force = false, bool isPrivate = false)
    {
        return std::async(std::launch::async, [&] { return loader->remoteFaviconDataByURL(urls, force, isPrivate); }).get();
    }

    QString site(const QString& path = {}) const { return LocalHttpServer::origin(port) + path; }

    LocalHttpServer server;
    quint16 port = 0;
    QMutex portsLock;
    QList<quint16> allowedPorts;
    std::atomic<bool> networkAllowed{true};
    ManualClock clock;
    std::shared_ptr<RemoteFaviconLoader> loader;
    const QByteArray red = remoteFaviconPNG(qRgb(255, 0, 0));
    const QByteArray blue = remoteFaviconPNG(qRgb(0, 0, 255));
};

TEST_F(RemoteFaviconLoading, TabsOfOneSiteShareOneFetchOfTheDefaultIcon)
{
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    const QStringList tabs = {site("one?x=1"), site("two/three"), "ftp://example.com/"};
    const auto icons = fetch(tabs);
    EXPECT_EQ(icons.size(), 2);
    EXPECT_EQ(icons.value(tabs[0]), red);
    EXPECT_EQ(icons.value(tabs[1]), red);
    EXPECT_EQ(server.count(port, "/favicon.ico"), 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), "Quaymark/1.0");

    // Remembered: no further request.
    EXPECT_EQ(fetch({site("four")}).value(site("four")), red);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(RemoteFaviconLoading, APortNamesAnotherSite)
{
    const quint16 other = allowedPort();
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    server.route(other, "/favicon.ico", Response{200, blue, {}, {}, false});
    const QString second = LocalHttpServer::origin(other) + "page";
    const auto icons = fetch({site("page"), second});
    EXPECT_EQ(icons.value(site("page")), red);
    EXPECT_EQ(icons.value(second), blue);
}

TEST_F(RemoteFaviconLoading, TheStartPageDeclaresTheIconAfterItsRedirect)
{
    server.route(port, "/", remoteFaviconRedirect("/home/"));
    server.route(port, "/home/", remoteFaviconPage(R"(<link rel="apple-touch-icon" href="img/touch.png?a=1&amp;b=2">)"));
    server.route(port, "/home/img/touch.png?a=1&b=2", Response{200, blue, {}, {}, false});
    EXPECT_EQ(fetch({site("article")}).value(site("article")), blue);
    EXPECT_EQ(server.count(port, "/favicon.ico"), 1);
    EXPECT_EQ(server.count(port, "/home/img/touch.png?a=1&b=2"), 1);
}

TEST_F(RemoteFaviconLoading, RejectedCandidatesGiveWayToTheNextOnceEach)
{
    server.route(port, "/", remoteFaviconPage(R"(<link rel=icon href=/text.ico><link rel='icon' href='/empty.png'>
        <link rel="icon" href="/text.ico"><link rel="shortcut icon" href="/good.png"><link rel=icon href=/late.png>)"));
    server.route(port, "/text.ico", Response{200, "plain text", {{"Content-Type", "image/x-icon"}}, {}, false});
    server.route(port, "/empty.png", Response{200, {}, {}, {}, false});
    server.route(port, "/good.png", Response{200, red, {}, {}, false});
    server.route(port, "/late.png", Response{200, blue, {}, {}, false});
    EXPECT_EQ(fetch({site()}).value(site()), red);
    EXPECT_EQ(server.count(port, "/text.ico"), 1);
    EXPECT_EQ(server.count(port, "/late.png"), 0);
}

TEST_F(RemoteFaviconLoading, BodiesOverTheLimitsAreRefused)
{
    makeLoader([] {
        auto limits = shortLimits();
        limits.resourceTimeout = Duration(1500);
        limits.requestIdleTimeout = Duration(1000);
        return limits;
    }());
    const QByteArray huge = remoteFaviconNoisePNG(700);
    ASSERT_GT(huge.size(), 1'000'000);
    ASSERT_TRUE(RemoteFaviconLoader::decodedImageData(huge, RemoteFaviconResponse{200, {}}, huge.size()));
    server.route(port, "/favicon.ico", Response{200, huge, {}, {}, false});
    QByteArray page = R"(<link rel="icon" href="/declared.png">)";
    page += QByteArray(512 * 1024, ' ');
    server.route(port, "/", Response{200, page, {}, {}, false});
    server.route(port, "/declared.png", Response{200, red, {}, {}, false});

    EXPECT_TRUE(fetch({site()}).isEmpty());
    EXPECT_EQ(server.count(port, "/favicon.ico"), 1);
    EXPECT_EQ(server.count(port, "/"), 1);
    EXPECT_EQ(server.count(port, "/declared.png"), 0); // the oversized page is not searched

    // Just within the page limit it is.
    server.route(port, "/", Response{200, page.left(512 * 1024), {}, {}, false});
    EXPECT_EQ(fetch({site()}, true).value(site()), red);
}

TEST_F(RemoteFaviconLoading, APageThatIsNotUtf8IsNotSearched)
{
    server.route(port, "/", Response{200, "<link rel=icon href=/icon.png>\xff\xfe caf\xe9", {}, {}, false});
    server.route(port, "/icon.png", Response{200, red, {}, {}, false});
    EXPECT_TRUE(fetch({site()}).isEmpty());
    EXPECT_EQ(server.count(port, "/"), 1);
    EXPECT_EQ(server.count(port, "/icon.png"), 0);

    server.route(port, "/", Response{200, "<link rel=icon href=/icon.png> caf\xc3\xa9", {}, {}, false});
    EXPECT_EQ(fetch({site()}, true).value(site()), red);
}

TEST_F(RemoteFaviconLoading, RedirectsAndLinksStayOnTheSite)
{
    const quint16 closed = server.listen(); // on 127.0.0.1 too, but not an allowed address for the loader
    server.route(closed, "/favicon.ico", Response{200, blue, {}, {}, false});
    server.route(closed, "/icon.png", Response{200, blue, {}, {}, false});
    const QByteArray closedOrigin = LocalHttpServer::origin(closed).toLatin1();
    const QByteArray otherHost = QStringLiteral("http://localhost:%1/").arg(port).toLatin1();
    server.route(port, "/icon.png", Response{200, blue, {}, {}, false});

    const struct {
        const char* name;
        QByteArray iconRedirect;
        QByteArray pageLink;
        bool answered;
    } cases[] = {
        {"redirect on the site", "/icon.png", {}, true},
        {"redirect to another host", otherHost + "icon.png", {}, false},
        {"redirect to a refused address", closedOrigin + "favicon.ico", {}, false},
        {"link to another host", {}, otherHost + "icon.png", false},
        {"link to a refused address", {}, closedOrigin + "icon.png", false},
        {"link on the site", {}, "/icon.png", true},
    };
    for (const auto& c : cases) {
        server.route(port, "/favicon.ico", c.iconRedirect.isEmpty() ? Response{404, {}, {}, {}, false}
                                                                    : remoteFaviconRedirect(c.iconRedirect));
        server.route(port, "/", remoteFaviconPage(c.pageLink.isEmpty() ? QByteArray() : R"(<link rel=icon href=")" + c.pageLink + "\">"));
        const auto icons = fetch({site()}, true);
        EXPECT_EQ(icons.contains(site()), c.answered) << c.name;
    }
    EXPECT_EQ(server.countOnPort(closed), 0);
    EXPECT_EQ(server.count(port, "/icon.png"), 2); // only the two on the site, never through "localhost"
}

TEST_F(RemoteFaviconLoading, PrivateTabsAndNetworkOffCauseNoRequest)
{
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    EXPECT_TRUE(fetch({site()}, false, true).isEmpty());
    EXPECT_TRUE(fetch({site()}, true, true).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    ASSERT_EQ(fetch({site()}).value(site()), red);
    // Remembered icons are not handed out either, while the flag is off or for a private tab.
    networkAllowed = false;
    EXPECT_TRUE(fetch({site()}).isEmpty());
    EXPECT_TRUE(fetch({site("other")}, true).isEmpty());
    networkAllowed = true;
    EXPECT_TRUE(fetch({site()}, false, true).isEmpty());
    EXPECT_EQ(fetch({site()}).value(site()), red); // read at every call
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(RemoteFaviconLoading, TheNetworkThreadRunsOnlyOnceAPassNeedsIt)
{
    const auto networkThreads = [] { return quaymark::testing::threadsNamed("RemoteFaviconNe"); };
    loader.reset();
    // An earlier case's loader's thread may still be listed while it ends (on a busy machine).
    ASSERT_EQ(quaymark::testing::threadsNamedOnceGone("RemoteFaviconNe"), 0) << "an earlier loader's network thread stays";
    makeLoader();
    EXPECT_EQ(networkThreads(), 0);
    EXPECT_TRUE(fetch({site()}, false, true).isEmpty()) << "a private tab starts nothing";
    EXPECT_EQ(networkThreads(), 0);
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    EXPECT_EQ(fetch({site()}).value(site()), red);
    EXPECT_EQ(networkThreads(), 1);
    loader.reset();
    EXPECT_EQ(quaymark::testing::threadsNamedOnceGone("RemoteFaviconNe"), 0);

    // A loader shut down before any pass ends at once.
    makeLoader();
    loader->shutdown();
    EXPECT_TRUE(fetch({site("later")}).isEmpty());
    EXPECT_EQ(networkThreads(), 0);
}

TEST_F(RemoteFaviconLoading, TheMainThreadIsNeverBlocked)
{
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    EXPECT_TRUE(loader->remoteFaviconDataByURL({site()}, true, false).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(fetch({site()}).value(site()), red);
}

TEST_F(RemoteFaviconLoading, TheLookupAsksTheLoaderOnlyWhileItLives)
{
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    const RemoteFaviconLoader::Lookup lookup = RemoteFaviconLoader::lookup(loader);
    const auto ask = [&](bool isPrivate) { return std::async(std::launch::async, [&] { return lookup({site()}, false, isPrivate); }).get(); };
    EXPECT_TRUE(ask(true).isEmpty());
    EXPECT_EQ(ask(false).value(site()), red);
    loader.reset();
    EXPECT_TRUE(ask(false).isEmpty());
}

TEST_F(RemoteFaviconLoading, AFailedSiteRestsUntilItsRetryTime)
{
    EXPECT_TRUE(fetch({site()}).isEmpty());
    const int afterFirst = server.countOnPort(port);
    EXPECT_EQ(afterFirst, 2); // the default icon and the start page

    clock.advance(Duration(29'000));
    EXPECT_TRUE(fetch({site()}).isEmpty());
    EXPECT_EQ(server.countOnPort(port), afterFirst);

    EXPECT_TRUE(fetch({site()}, true).isEmpty()); // forced: at once
    EXPECT_EQ(server.countOnPort(port), 2 * afterFirst);

    // The forced run set a new retry time, 30 s after its own start.
    clock.advance(Duration(29'000));
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    EXPECT_TRUE(fetch({site()}).isEmpty());
    clock.advance(Duration(1'000));
    EXPECT_EQ(fetch({site()}).value(site()), red);
}

TEST_F(RemoteFaviconLoading, AForcedFetchThatFailsAnswersNothingButKeepsTheOldIcon)
{
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    ASSERT_EQ(fetch({site()}).value(site()), red);
    server.route(port, "/favicon.ico", Response{500, {}, {}, {}, false});
    EXPECT_TRUE(fetch({site()}, true).isEmpty());
    EXPECT_EQ(fetch({site()}).value(site()), red);
    server.route(port, "/favicon.ico", Response{200, blue, {}, {}, false});
    EXPECT_EQ(fetch({site()}, true).value(site()), blue);
    EXPECT_EQ(fetch({site()}).value(site()), blue);
}

TEST_F(RemoteFaviconLoading, AtMostEightSitesPerCallTheRestStayDue)
{
    QStringList tabs;
    QList<quint16> ports;
    for (int i = 0; i < 12; ++i) {
        const quint16 p = allowedPort();
        ports << p;
        server.route(p, "/favicon.ico", Response{200, red, {}, {}, false});
        tabs << LocalHttpServer::origin(p) + "tab";
    }
    EXPECT_EQ(fetch(tabs).size(), 8);
    int asked = 0;
    for (quint16 p : ports)
        asked += server.countOnPort(p) > 0 ? 1 : 0;
    EXPECT_EQ(asked, 8);
    // The four left out have no retry time: the next call fetches them at once.
    EXPECT_EQ(fetch(tabs).size(), 12);
    for (quint16 p : ports)
        EXPECT_EQ(server.countOnPort(p), 1);
}

TEST_F(RemoteFaviconLoading, TheRememberedIconsAreEmptiedAtTheirBound)
{
    QStringList remembered;
    for (int i = 0; i < RemoteFaviconLoader::maximumRememberedSites; ++i) {
        const quint16 p = allowedPort();
        server.route(p, "/favicon.ico", Response{200, red, {}, {}, false});
        remembered << LocalHttpServer::origin(p);
    }
    for (qsizetype from = 0; from < remembered.size(); from += 8)
        ASSERT_EQ(fetch(remembered.mid(from, 8)).size(), 8);
    const int requestsBefore = static_cast<int>(server.requests().size());
    ASSERT_EQ(fetch({remembered.first()}).size(), 1); // from memory
    ASSERT_EQ(server.requests().size(), requestsBefore);

    // A pass that finds nothing still empties the full map before it records its failure.
    EXPECT_TRUE(fetch({site("unknown")}).isEmpty());
    EXPECT_EQ(fetch({remembered.first()}).size(), 1);
    EXPECT_EQ(server.count(allowedPorts[1], "/favicon.ico"), 2);
}

TEST_F(RemoteFaviconLoading, ASlowSiteIsCutOffWhileTheOthersAnswer)
{
    const quint16 slow = allowedPort();
    const quint16 stalled = allowedPort();
    server.route(slow, "/favicon.ico", Response{200, red, {}, Duration(1200), false}); // past the idle time-out
    server.route(slow, "/", remoteFaviconPage(R"(<link rel=icon href="/quick.png">)"));
    server.route(slow, "/quick.png", Response{200, blue, {}, {}, false});
    server.route(stalled, "/favicon.ico", Response{200, red, {}, {}, true});
    server.route(stalled, "/", Response{200, "<html>", {}, {}, true});
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    const QString slowTab = LocalHttpServer::origin(slow);
    const QString stalledTab = LocalHttpServer::origin(stalled);

    QElapsedTimer timer;
    timer.start();
    const auto icons = fetch({slowTab, stalledTab, site()});
    EXPECT_LT(timer.elapsed(), 2800); // before the pass's own wait ran out
    EXPECT_EQ(icons.value(slowTab), blue);
    EXPECT_FALSE(icons.contains(stalledTab));
    EXPECT_EQ(icons.value(site()), red);
}

TEST_F(RemoteFaviconLoading, ATransferThatNeverStallsIsStillCutOffAtItsResourceTimeOut)
{
    auto limits = shortLimits();
    limits.requestIdleTimeout = Duration(1000);
    limits.resourceTimeout = Duration(600);
    makeLoader(limits);
    Response trickling{200, red, {}, {}, false};
    trickling.trickle = Duration(40); // a byte every 40 ms: never idle, done only after seconds
    server.route(port, "/favicon.ico", trickling);
    server.route(port, "/", remoteFaviconPage(R"(<link rel=icon href="/quick.png">)"));
    server.route(port, "/quick.png", Response{200, blue, {}, {}, false});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(fetch({site()}).value(site()), blue);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(RemoteFaviconLoading, TheWaitEndsThePassWhateverStillRuns)
{
    auto limits = shortLimits();
    limits.passWait = Duration(400);
    limits.requestIdleTimeout = Duration(5000);
    limits.resourceTimeout = Duration(5000);
    makeLoader(limits);
    server.route(port, "/favicon.ico", Response{200, red, {}, Duration(1500), false});
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(fetch({site()}).isEmpty());
    EXPECT_LT(timer.elapsed(), 1200);
    // The cancelled chain starts nothing after the pass ended.
    QThread::msleep(1300);
    EXPECT_EQ(server.count(port, "/"), 0);
}

TEST_F(RemoteFaviconLoading, CookiesAreNeverSentBack)
{
    server.route(port, "/favicon.ico", Response{404, {}, {{"Set-Cookie", "session=secret; Path=/"}}, {}, false});
    server.route(port, "/", remoteFaviconPage(R"(<link rel=icon href="/icon.png">)"));
    server.route(port, "/icon.png", Response{200, red, {}, {}, false});
    ASSERT_EQ(fetch({site()}).value(site()), red);
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.headers.contains("cookie")) << request.target.constData();
}

TEST_F(RemoteFaviconLoading, ShutdownReleasesAWaitingCallAndRefusesLaterOnes)
{
    auto limits = shortLimits();
    limits.passWait = Duration(5000);
    limits.requestIdleTimeout = Duration(5000);
    limits.resourceTimeout = Duration(5000);
    makeLoader(limits);
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, true});
    QElapsedTimer timer;
    timer.start();
    auto waiting = std::async(std::launch::async, [this] { return loader->remoteFaviconDataByURL({site()}, false, false); });
    while (server.requests().isEmpty() && timer.elapsed() < 3000)
        QThread::msleep(10);
    loader->shutdown();
    EXPECT_TRUE(waiting.get().isEmpty());
    EXPECT_LT(timer.elapsed(), 3000);
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    EXPECT_TRUE(fetch({site()}).isEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(RemoteFaviconLoading, TheDefaultPolicyRefusesTheLoopbackServer)
{
    RemoteFaviconLoader::Options options;
    options.networkAccessAllowed = [] { return true; };
    options.clock = &clock;
    options.limits = shortLimits();
    loader = std::make_shared<RemoteFaviconLoader>(std::move(options));
    server.route(port, "/favicon.ico", Response{200, red, {}, {}, false});
    EXPECT_TRUE(fetch({site(), QStringLiteral("http://localhost:%1/").arg(port)}).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// ---- The connection goes to the address that was checked ---------------------------------------

namespace {

// The loopback address 127.0.0.2 stands for a public one: the policy allows it and nothing else.
const QHostAddress remoteFaviconCheckedAddress(QStringLiteral("127.0.0.2"));

class RemoteFaviconPinning : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same port on two addresses: the checked one and the one a second lookup would give.
        for (int attempt = 0; attempt < 20 && !otherPort; ++attempt) {
            port = checked.listen(remoteFaviconCheckedAddress);
            ASSERT_NE(port, 0) << "127.0.0.2 must be reachable on the loopback interface";
            otherPort = other.listen(QHostAddress(QHostAddress::LocalHost), port);
        }
        ASSERT_EQ(otherPort, port);
        RemoteFaviconLoader::Options options;
        options.networkAccessAllowed = [] { return true; };
        options.clock = &clock;
        options.limits.passWait = Duration(4000);
        options.addressAllowed = [this](const QHostAddress& address, quint16 target) {
            return address == remoteFaviconCheckedAddress && target == port;
        };
        // Every name the site uses resolves to the checked address while the loader checks it.
        options.resolveHost = [this](const QString& host) {
            lookups.fetch_add(1);
            return host == QLatin1String("localhost") || host == QLatin1String("icons.example")
                       ? QList<QHostAddress>{remoteFaviconCheckedAddress}
                       : QList<QHostAddress>{};
        };
        loader = std::make_shared<RemoteFaviconLoader>(std::move(options));
    }
    void TearDown() override { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy)); }

    QHash<QString, QByteArray> fetch(const QStringList& urls)
    {
        return std::async(std::launch::async, [&] { return loader->remoteFaviconDataByURL(urls, true, false); }).get();
    }

    LocalHttpServer checked; // 127.0.0.2
    LocalHttpServer other;   // 127.0.0.1, where the name resolves when asked again
    quint16 port = 0;
    quint16 otherPort = 0;
    std::atomic<int> lookups{0};
    ManualClock clock;
    std::shared_ptr<RemoteFaviconLoader> loader;
    const QByteArray green = remoteFaviconPNG(qRgb(0, 200, 0));
    const QByteArray grey = remoteFaviconPNG(qRgb(90, 90, 90));
};

} // namespace

TEST_F(RemoteFaviconPinning, ARebindingNameStillReachesOnlyTheCheckedAddress)
{
    // "localhost" resolves to 127.0.0.1 when the network stack asks for itself.
    checked.route(port, "/favicon.ico", remoteFaviconRedirect("/icons/site.png"));
    checked.route(port, "/icons/site.png", Response{200, green, {}, {}, false});
    other.route(port, "/favicon.ico", Response{200, grey, {}, {}, false});
    other.route(port, "/icons/site.png", Response{200, grey, {}, {}, false});
    const QString page = QStringLiteral("http://localhost:%1/page").arg(port);

    EXPECT_EQ(fetch({page}).value(page), green);
    EXPECT_EQ(other.requests().size(), 0) << "nothing reached the address of a second lookup";
    const QList<LocalHttpServer::Request> requests = checked.requests();
    ASSERT_EQ(requests.size(), 2) << "the icon and its redirect, both at the checked address";
    for (const LocalHttpServer::Request& request : requests)
        EXPECT_EQ(request.headers.value("host"), QStringLiteral("localhost:%1").arg(port).toLatin1());
    EXPECT_EQ(lookups.load(), 1) << "one check for the name and port, reused by the redirect";
}

TEST_F(RemoteFaviconPinning, AnApplicationProxyIsNeverUsed)
{
    LocalHttpServer proxy;
    const quint16 proxyPort = proxy.listen();
    ASSERT_NE(proxyPort, 0);
    proxy.route(proxyPort, QStringLiteral("http://icons.example:%1/favicon.ico").arg(port).toLatin1(),
                Response{200, grey, {}, {}, false});
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
    checked.route(port, "/favicon.ico", Response{200, green, {}, {}, false});
    const QString page = QStringLiteral("http://icons.example:%1/").arg(port);

    EXPECT_EQ(fetch({page}).value(page), green);
    EXPECT_EQ(proxy.requests().size(), 0);
    EXPECT_EQ(checked.count(port, "/favicon.ico"), 1);
}

TEST(RemoteFaviconPinnedRequest, NamesTheHostAndConnectsToTheAddress)
{
    const struct {
        const char* url;
        const char* address;
        const char* connectURL;
        const char* hostHeader;
    } cases[] = {
        {"https://Icons.Example/favicon.ico", "203.0.113.7", "https://203.0.113.7/favicon.ico", "icons.example"},
        {"http://icons.example:8080/a?b=1", "203.0.113.7", "http://203.0.113.7:8080/a?b=1", "icons.example:8080"},
        {"https://icons.example/x", "2001:db8::5", "https://[2001:db8::5]/x", "icons.example"},
        {"http://[2001:db8::9]:81/", "2001:db8::9", "http://[2001:db8::9]:81/", "[2001:db8::9]:81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        const QNetworkRequest request = RemoteFaviconLoader::pinnedRequest(url, QHostAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(request.url().toString(), QString::fromLatin1(c.connectURL));
        EXPECT_EQ(request.rawHeader("Host"), QByteArray(c.hostHeader));
        // The name the TLS server is asked for and its certificate is checked against.
        EXPECT_EQ(request.peerVerifyName(), url.host());
        EXPECT_FALSE(request.attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool());
    }
}
