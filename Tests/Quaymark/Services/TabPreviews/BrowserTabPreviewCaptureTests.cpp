#include "Services/TabPreviews/BrowserTabPreviewCaptureGeometry.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureLimiter.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureService.hpp"

#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFuture>

namespace quaymark {
namespace tab_preview_capture_tests {

namespace G = BrowserTabPreviewCaptureGeometry;

// MARK: The web area picked

struct PickCase {
    const char* name;
    QList<G::WebAreaCandidate> candidates;
    std::optional<QString> targetURL;
    std::optional<QRectF> expected;
};

const QRectF pickWindow(100, 100, 800, 600);

std::vector<PickCase> pickCases()
{
    return {
        {"NoCandidates", {}, std::nullopt, std::nullopt},
        {"LargestWins", {{{100, 180, 400, 300}, {}}, {{100, 180, 800, 520}, {}}}, std::nullopt, QRectF(100, 180, 800, 520)},
        {"EqualAreaFirstWins",
         {{{100, 180, 400, 300}, QStringLiteral("https://a/")}, {{500, 180, 400, 300}, QStringLiteral("https://b/")}},
         std::nullopt,
         QRectF(100, 180, 400, 300)},
        {"SmallerWithTheTabsAddressBeatsLarger",
         {{{100, 180, 800, 520}, QStringLiteral("https://other.example/")},
          {{100, 180, 300, 200}, QStringLiteral("https://a.example/page")}},
         QStringLiteral("https://a.example/page"),
         QRectF(100, 180, 300, 200)},
        {"AddressMatchIgnoresSchemeAndHostCaseAndFragment",
         {{{100, 180, 800, 520}, QStringLiteral("https://other.example/")},
          {{100, 180, 300, 200}, QStringLiteral("HTTPS://A.Example/Page#top")}},
         QStringLiteral("  https://a.example/Page\n"),
         QRectF(100, 180, 300, 200)},
        {"PathCaseCounts",
         {{{100, 180, 800, 520}, QStringLiteral("https://other.example/")},
          {{100, 180, 300, 200}, QStringLiteral("https://a.example/PAGE")}},
         QStringLiteral("https://a.example/page"),
         std::nullopt},
        // The tab selected since: the page in front is no longer the tab's.
        {"OnlyAnotherAddressGivesNothing",
         {{{100, 180, 800, 520}, QStringLiteral("https://b.example/")}},
         QStringLiteral("https://a.example/"),
         std::nullopt},
        {"AnAreaWithoutAddressServesWhenNoneMatches",
         {{{100, 180, 800, 520}, QStringLiteral("https://b.example/")}, {{100, 180, 300, 200}, {}}},
         QStringLiteral("https://a.example/"),
         QRectF(100, 180, 300, 200)},
        {"ATabWithoutAddressTakesTheLargest",
         {{{100, 180, 300, 200}, QStringLiteral("https://a.example/")}, {{100, 180, 800, 520}, QStringLiteral("https://b.example/")}},
         std::nullopt,
         QRectF(100, 180, 800, 520)},
        {"ClippedToTheWindow", {{{50, 150, 2000, 2000}, {}}}, std::nullopt, QRectF(100, 150, 800, 550)},
        {"OverlapUnder40PointsIgnored", {{{860.5, 180, 400, 400}, {}}, {{100, 680.5, 400, 400}, {}}}, std::nullopt, std::nullopt},
        {"ExactlyForty", {{{860, 180, 400, 400}, {}}}, std::nullopt, QRectF(860, 180, 40, 400)},
        {"EmptyFrameIgnored", {{{100, 180, 0, 300}, {}}}, std::nullopt, std::nullopt},
    };
}

class PreferredWebAreaTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PreferredWebAreaTest, PicksTheWebArea)
{
    const PickCase& c = GetParam();
    EXPECT_EQ(G::preferredWebAreaFrame(c.candidates, c.targetURL, pickWindow), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferredWebAreaTest, ::testing::ValuesIn(pickCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: The pixel crop

struct CropCase {
    const char* name;
    QRectF webArea;
    QRectF window;
    QSize pixels;
    std::optional<QRect> expected;
};

std::vector<CropCase> cropCases()
{
    return {
        {"SamePointsAndPixels", {0, 80, 800, 520}, {0, 0, 800, 600}, {800, 600}, QRect(0, 80, 800, 520)},
        {"OffsetWindowAtDoubleScale", {110, 180, 400, 300}, {100, 100, 800, 600}, {1600, 1200}, QRect(20, 160, 800, 600)},
        {"FractionsRoundOutward", {10.3, 20.6, 100.2, 50.1}, {0, 0, 200, 100}, {200, 100}, QRect(10, 20, 101, 51)},
        {"ClippedToTheImage", {0, 80, 900, 600}, {0, 0, 800, 600}, {800, 600}, QRect(0, 80, 800, 520)},
        {"OverlapUnder40Points", {0, 570, 800, 100}, {0, 0, 800, 600}, {800, 600}, std::nullopt},
        {"CropUnder40PixelsAtHalfScale", {0, 0, 60, 60}, {0, 0, 800, 600}, {400, 300}, std::nullopt},
        {"OnePixelImage", {0, 80, 800, 520}, {0, 0, 800, 600}, {1, 600}, std::nullopt},
        {"EmptyWindow", {0, 80, 800, 520}, {0, 0, 0, 600}, {800, 600}, std::nullopt},
    };
}

class CropRectTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropRectTest, CutsTheWebAreaOutOfThePicture)
{
    const CropCase& c = GetParam();
    EXPECT_EQ(G::cropRect(c.webArea, c.window, c.pixels), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CropRectTest, ::testing::ValuesIn(cropCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: Shrinking

struct ShrinkCase {
    const char* name;
    QSize input;
    std::optional<QSize> expected;
};

class ShrinkTest : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ShrinkTest, ShrinksToAtMost480Pixels)
{
    const ShrinkCase& c = GetParam();
    QImage input(c.input, QImage::Format_ARGB32);
    input.fill(qRgb(30, 160, 90));
    const auto prepared = G::prepare(input);
    ASSERT_EQ(prepared.has_value(), c.expected.has_value());
    if (!prepared)
        return;
    EXPECT_EQ(prepared->size(), *c.expected);
    EXPECT_EQ(QColor(prepared->pixel(prepared->width() / 2, prepared->height() / 2)), QColor(30, 160, 90));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShrinkTest,
                         ::testing::Values(ShrinkCase{"Wide", {1000, 500}, QSize(480, 240)},
                                           ShrinkCase{"Tall", {300, 1000}, QSize(144, 480)},
                                           ShrinkCase{"SmallUnchanged", {400, 300}, QSize(400, 300)},
                                           ShrinkCase{"ExactlyTheCap", {480, 100}, QSize(480, 100)},
                                           ShrinkCase{"TruncatedNotRounded", {1439, 1000}, QSize(480, 333)},
                                           ShrinkCase{"OnePixelHigh", {300, 1}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: The service's refusals and the limiter

BrowserTabPreviewTarget captureTarget(bool active = true)
{
    BrowserTabPreviewTarget t;
    t.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    t.key.ownerPID = 500;
    t.key.windowID = 9;
    t.key.tabID = QStringLiteral("1");
    t.key.browserIdentifier = QStringLiteral("com.google.Chrome");
    t.ownerPID = 500;
    t.windowID = 9;
    t.windowFrame = QRectF(0, 0, 800, 600);
    t.title = QStringLiteral("Page");
    t.url = QStringLiteral("https://a.example/");
    t.isActive = active;
    return t;
}

class BrowserTabPreviewCaptureServiceTest : public ::testing::Test {
protected:
    BrowserTabPreviewCaptureLimiter limiter;
    std::optional<qint32> frontmost = 500;
    int captures = 0;
    int stores = 0;
    std::optional<std::stop_source> stopDuringCapture;
    QStringList coversAsked;
    std::optional<QImage> cover;

    std::unique_ptr<BrowserTabPreviewCaptureService> makeService()
    {
        BrowserTabPreviewCaptureService::Dependencies deps;
        deps.limiter = &limiter;
        deps.imageCapture = [this](BrowserTabPreviewTarget) {
            ++captures;
            EXPECT_TRUE(limiter.isBusy());
            if (stopDuringCapture)
                stopDuringCapture->request_stop();
            QImage image(100, 80, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return QtFuture::makeReadyFuture(std::optional<QImage>(image));
        };
        deps.store = [this](QImage, BrowserTabPreviewTarget) -> QCoro::Task<void> {
            ++stores;
            co_return;
        };
        deps.frontmostProcess = [this] { return frontmost; };
        deps.videoCover = [this](QString videoID) -> QCoro::Task<std::optional<QImage>> {
            coversAsked.append(videoID);
            co_return cover;
        };
        return std::make_unique<BrowserTabPreviewCaptureService>(std::move(deps));
    }
    std::optional<BrowserTabPreviewRecord> run(BrowserTabPreviewCaptureService& service, BrowserTabPreviewTarget target,
                                               bool stores, bool background, std::stop_token stop = {})
    {
        return QCoro::waitFor(service.capture(std::move(target), stores, background, stop));
    }
};

TEST_F(BrowserTabPreviewCaptureServiceTest, CapturesOnlyTheActiveWebPageOfTheFrontmostBrowser)
{
    auto service = makeService();
    EXPECT_FALSE(run(*service, captureTarget(false), true, true)); // a background tab, even when allowed
    frontmost = 501;
    EXPECT_FALSE(run(*service, captureTarget(), true, false));
    frontmost.reset();
    EXPECT_FALSE(run(*service, captureTarget(), true, false));
    BrowserTabPreviewTarget page = captureTarget();
    page.key.browserKind = BrowserTabPreviewBrowserKind::accessibility;
    page.bundleIdentifier.reset(); // no browser known: only web and file addresses are pages
    page.url = QStringLiteral("about:blank");
    EXPECT_FALSE(run(*service, page, true, true)); // not a web page
    EXPECT_EQ(captures, 0);

    const auto taken = run(*service, captureTarget(), true, true); // background allowed: frontmost not asked
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->image.size(), QSize(100, 80));
    EXPECT_EQ(stores, 1);
    EXPECT_FALSE(limiter.isBusy());
    ASSERT_TRUE(run(*service, captureTarget(), false, true));
    EXPECT_EQ(stores, 1);
}

TEST_F(BrowserTabPreviewCaptureServiceTest, AStoppedCaptureReleasesTheLimiterAndStoresNothing)
{
    auto service = makeService();
    std::stop_source before;
    before.request_stop();
    EXPECT_FALSE(run(*service, captureTarget(), true, true, before.get_token()));
    EXPECT_FALSE(limiter.isBusy());
    EXPECT_EQ(captures, 0);

    stopDuringCapture.emplace();
    EXPECT_FALSE(run(*service, captureTarget(), true, true, stopDuringCapture->get_token()));
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(stores, 0);
    EXPECT_FALSE(limiter.isBusy());
}

TEST_F(BrowserTabPreviewCaptureServiceTest, AVideoPageOutsidePrivateWindowsShowsItsFittedCover)
{
    auto service = makeService();
    QImage picture(1280, 720, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    cover = picture;
    BrowserTabPreviewTarget video = captureTarget();
    video.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    const auto taken = run(*service, video, true, true);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->image.size(), QSize(480, 300));
    EXPECT_EQ(taken->image.pixelColor(240, 150), QColor(Qt::green));
    EXPECT_EQ(taken->image.pixelColor(240, 5), QColor(Qt::black)); // letterboxed
    EXPECT_EQ(coversAsked, QStringList{QStringLiteral("abcdefghijk")});
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(stores, 1);

    // A private window's video page and a video without a cover are captured like any page.
    video.isPrivate = true;
    ASSERT_TRUE(run(*service, video, false, true));
    EXPECT_EQ(coversAsked.size(), 1);
    EXPECT_EQ(captures, 1);
    video.isPrivate = false;
    cover.reset();
    const auto captured = run(*service, video, false, true);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->image.size(), QSize(100, 80));
    EXPECT_EQ(coversAsked.size(), 2);
    EXPECT_EQ(captures, 2);
}

// MARK: The web area of a simulated browser window

class SimulatedWebAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        platform = desktop->platform();
    }
    BrowserTabPreviewTarget chromeTab(quint32 windowID, QRectF frame) const
    {
        BrowserTabPreviewTarget t = captureTarget();
        t.windowID = windowID;
        t.key.windowID = windowID;
        t.windowFrame = frame;
        t.url = QStringLiteral("https://docs.example.org/");
        return t;
    }
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    platform::Platform platform;
    const QRectF window{40, 40, 1200, 800};
    const QRectF page{40, 40 + platform::SimulatedTabStripActions::tabHeight + 16 + platform::SimulatedTabStripActions::toolbarHeight,
                      1200, 800 - (platform::SimulatedTabStripActions::tabHeight + 16 + platform::SimulatedTabStripActions::toolbarHeight)};
};

TEST_F(SimulatedWebAreaTest, FindsThePageByWindowNumberOrByAFrameWithinTheTolerance)
{
    auto& ax = *platform.accessibility;
    EXPECT_EQ(BrowserTabPreviewCaptureService::webAreaFrame(ax, 500, 201, window, std::nullopt), page);
    // A window number the browser does not know: the window is found by its frame.
    EXPECT_EQ(BrowserTabPreviewCaptureService::webAreaFrame(ax, 500, 999, window.adjusted(2.9, 2.9, 2.9 + 5.9, 2.9 + 5.9),
                                                            std::nullopt),
              page.intersected(window.adjusted(2.9, 2.9, 2.9 + 5.9, 2.9 + 5.9)));
    EXPECT_FALSE(BrowserTabPreviewCaptureService::webAreaFrame(ax, 500, 999, window.translated(3, 0), std::nullopt));
    EXPECT_FALSE(BrowserTabPreviewCaptureService::webAreaFrame(ax, 401, 201, window, std::nullopt)); // Finder's windows
}

TEST_F(SimulatedWebAreaTest, TellsWhetherThePageInFrontIsStillLoading)
{
    struct Case {
        const char* name;
        bool loading;
        qint32 pid;
        bool expected;
    };
    for (const Case& c : {Case{"loaded", false, 500, false}, Case{"loading", true, 500, true},
                          Case{"no web area (Finder's window)", true, 401, false}}) {
        ASSERT_TRUE(desktop->setTabLoading(500, QStringLiteral("71"), c.loading)) << c.name;
        BrowserTabPreviewTarget target = chromeTab(201, window);
        target.ownerPID = c.pid;
        EXPECT_EQ(BrowserTabPreviewCaptureService::pageIsLoading(*platform.accessibility, target), c.expected) << c.name;
    }
}

TEST_F(SimulatedWebAreaTest, CropsTheWindowPictureToThePage)
{
    const auto* server = dynamic_cast<const platform::SimulatedWindowServer*>(platform.windowServer.get());
    ASSERT_NE(server, nullptr);
    const QImage picture = server->drawWindowPicture(201);
    ASSERT_FALSE(picture.isNull());
    const double scale = picture.width() / window.width();
    const auto cropped = BrowserTabPreviewCaptureService::cropToWebArea(*platform.accessibility, picture, chromeTab(201, window));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), QSize(qRound(page.width() * scale), qRound(page.height() * scale)));
    const QColor pageColour = platform::SimulatedWindowServer::pagePictureColour(QStringLiteral("https://docs.example.org/"));
    EXPECT_EQ(QColor(cropped->pixel(0, 0)), pageColour);
    EXPECT_EQ(QColor(cropped->pixel(cropped->width() - 1, cropped->height() - 1)), pageColour);
    // Just above the page: the toolbar, not the page.
    EXPECT_NE(QColor(picture.pixel(picture.width() / 2, qRound((page.top() - window.top()) * scale) - 1)), pageColour);
    // An empty expected frame gives nothing rather than the whole window.
    EXPECT_FALSE(BrowserTabPreviewCaptureService::cropToWebArea(*platform.accessibility, picture, chromeTab(201, QRectF())));
}

} // namespace tab_preview_capture_tests
} // namespace quaymark
