#include "Services/WindowPreviews/WindowCaptureProvider.hpp"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <deque>
#include "Support/InlineExecutors.hpp"

using namespace quaymark;

namespace {

// A picture of one colour over its top half and the inverse colour below, so it is not blank.
QImage captureProviderPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    const QColor inverse(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
    for (int y = height / 2; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, inverse);
    return image;
}

QImage captureProviderBlank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

enum class Source { none, privateRoute, windowList, screenCapture };

const QColor privateColour(200, 10, 10);
const QColor listColour(10, 200, 10);
const QColor screenColour(10, 10, 200);

Source captureProviderSourceOf(const std::optional<QImage>& image)
{
    if (!image)
        return Source::none;
    const QColor corner = image->pixelColor(0, 0);
    if (corner == privateColour)
        return Source::privateRoute;
    if (corner == listColour)
        return Source::windowList;
    if (corner == screenColour)
        return Source::screenCapture;
    return Source::none;
}

enum class Answer { none, picture, blank };

struct RouteCase {
    const char* name;
    bool allowed;
    Answer privateAnswer;
    QSize privateSize;
    Answer listAnswer;
    bool listed; // the screen-capture service lists the window
    Answer screenAnswer;
    std::optional<QRectF> expectedFrame;
    Source expected;
    bool asksScreenCapture;
};

class CaptureProviderRoutes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(CaptureProviderRoutes, TakesThePictureFromTheRightRoute)
{
    const RouteCase& c = GetParam();
    ManualClock clock;
    int privateCalls = 0, listCalls = 0, screenshotCalls = 0;
    std::optional<QSize> screenshotSize;
    platform::WindowImageOptions listOptions;
    const auto answer = [](Answer kind, QSize size, QColor colour) -> std::optional<QImage> {
        switch (kind) {
        case Answer::none: return std::nullopt;
        case Answer::blank: return captureProviderBlank(size.width(), size.height());
        case Answer::picture: return captureProviderPicture(size.width(), size.height(), colour);
        }
        return std::nullopt;
    };
    WindowCaptureRoutes routes;
    routes.isScreenRecordingAllowed = [&] { return c.allowed; };
    routes.privateCapture = [&](quint32 id) {
        ++privateCalls;
        EXPECT_EQ(id, 42u);
        return answer(c.privateAnswer, c.privateSize, privateColour);
    };
    routes.windowListImage = [&](quint32 id, platform::WindowImageOptions options) {
        ++listCalls;
        EXPECT_EQ(id, 42u);
        listOptions = options;
        return answer(c.listAnswer, QSize(500, 500), listColour);
    };
    routes.shareableWindows = [&]() -> std::optional<QList<platform::WindowServerShareableWindow>> {
        QList<platform::WindowServerShareableWindow> list{{7, QRectF(0, 0, 100, 100)}};
        if (c.listed)
            list.append({42, QRectF(0, 0, 1200, 800)});
        return list;
    };
    routes.screenshot = [&](quint32 id, QSize size) {
        ++screenshotCalls;
        EXPECT_EQ(id, 42u);
        screenshotSize = size;
        return answer(c.screenAnswer, size, screenColour);
    };
    const WindowCaptureProvider provider(routes, clock, quaymark::testing::inlineCaptures());

    const std::optional<QImage> image = QCoro::waitFor(provider.capture(42, c.expectedFrame));

    EXPECT_EQ(captureProviderSourceOf(image), c.expected);
    EXPECT_EQ(image.has_value(), c.expected != Source::none);
    EXPECT_EQ(screenshotCalls > 0, c.asksScreenCapture);
    if (!c.allowed) {
        EXPECT_EQ(privateCalls + listCalls + screenshotCalls, 0) << "no route runs without Screen Recording";
    }
    if (listCalls > 0) {
        EXPECT_EQ(listOptions, WindowCaptureProvider::windowListImageOptions);
    }
    if (screenshotSize) {
        EXPECT_EQ(*screenshotSize, QSize(640, 426)) << "1200 × 800 points scaled to fit 640";
    }
}

const QRectF wide(0, 0, 1200, 800);

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureProviderRoutes,
    ::testing::Values(
        RouteCase{"denied", false, Answer::picture, {600, 400}, Answer::picture, true, Answer::picture, wide, Source::none, false},
        RouteCase{"privateWithoutFrame", true, Answer::picture, {600, 300}, Answer::picture, true, Answer::picture, std::nullopt, Source::privateRoute, false},
        RouteCase{"privateMatchingFrame", true, Answer::picture, {600, 400}, Answer::picture, true, Answer::picture, wide, Source::privateRoute, false},
        RouteCase{"privateWrongShapeReplaced", true, Answer::picture, {600, 300}, Answer::picture, true, Answer::picture, wide, Source::screenCapture, true},
        RouteCase{"privateWrongShapeKeptWhenUnlisted", true, Answer::picture, {600, 300}, Answer::picture, false, Answer::picture, wide, Source::privateRoute, false},
        RouteCase{"privateWrongShapeKeptWhenShotFails", true, Answer::picture, {600, 300}, Answer::picture, true, Answer::none, wide, Source::privateRoute, true},
        RouteCase{"frameTooThin", true, Answer::picture, {600, 300}, Answer::picture, true, Answer::picture, QRectF(0, 0, 1, 800), Source::privateRoute, false},
        RouteCase{"privateMissing", true, Answer::none, {600, 400}, Answer::picture, true, Answer::picture, std::nullopt, Source::windowList, false},
        RouteCase{"privateBlank", true, Answer::blank, {600, 400}, Answer::picture, true, Answer::picture, std::nullopt, Source::windowList, false},
        RouteCase{"privateTooSmall", true, Answer::picture, {1, 400}, Answer::picture, true, Answer::picture, std::nullopt, Source::windowList, false},
        RouteCase{"onlyScreenCapture", true, Answer::none, {600, 400}, Answer::none, true, Answer::picture, std::nullopt, Source::screenCapture, true},
        RouteCase{"listBlankScreenCaptureBlank", true, Answer::none, {600, 400}, Answer::blank, true, Answer::blank, std::nullopt, Source::none, true},
        RouteCase{"nothingAnywhere", true, Answer::none, {600, 400}, Answer::none, false, Answer::picture, std::nullopt, Source::none, false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

struct MakeImageCase {
    QSize size;
    bool blank;
    std::optional<QSize> expected;
};

TEST(WindowCaptureProviderMakeImage, RejectsTinyAndBlankPicturesAndCapsTheLongerSide)
{
    const MakeImageCase cases[] = {
        {{1, 500}, false, std::nullopt},      {{500, 1}, false, std::nullopt},      {{2, 2}, false, QSize(2, 2)},
        {{640, 640}, false, QSize(640, 640)}, {{1920, 1080}, false, QSize(640, 360)}, {{1000, 3}, false, QSize(640, 1)},
        {{3, 2000}, false, QSize(1, 640)},    {{100, 100}, true, std::nullopt},
    };
    for (const MakeImageCase& c : cases) {
        const QImage source = c.blank ? captureProviderBlank(c.size.width(), c.size.height())
                                      : captureProviderPicture(c.size.width(), c.size.height(), privateColour);
        const std::optional<QImage> made = WindowCaptureProvider::makeImage(source);
        ASSERT_EQ(made.has_value(), c.expected.has_value()) << c.size.width() << "×" << c.size.height();
        if (made) {
            EXPECT_EQ(made->size(), *c.expected) << c.size.width() << "×" << c.size.height();
        }
    }
}

TEST(WindowCaptureProviderMakeImage, BlankTestLooksAtRawBytesAcrossTheWholePicture)
{
    QImage transparent(300, 200, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    EXPECT_TRUE(WindowCaptureProvider::isBlankPreviewImage(transparent));
    EXPECT_TRUE(WindowCaptureProvider::isBlankPreviewImage(QImage()));
    // Opaque grey: every channel byte is the same value.
    QImage grey(300, 200, QImage::Format_RGB32);
    grey.fill(QColor(0xff, 0xff, 0xff));
    EXPECT_TRUE(WindowCaptureProvider::isBlankPreviewImage(grey));
    // A band of another colour near the bottom is found by the sampling.
    QImage banded = transparent.copy();
    for (int y = 180; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            banded.setPixelColor(x, y, Qt::white);
    EXPECT_FALSE(WindowCaptureProvider::isBlankPreviewImage(banded));
}

TEST(WindowCaptureProviderSizes, ScreenCaptureSizeFitsTheCapAndKeepsAtLeastOnePixel)
{
    const std::pair<QSizeF, QSize> cases[] = {
        {{1280, 800}, {640, 400}}, {{300, 200}, {300, 200}}, {{1, 1}, {1, 1}}, {{0.5, 0.5}, {1, 1}},
        {{2000, 1}, {640, 1}},     {{800, 1600}, {320, 640}},
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(WindowCaptureProvider::screenCaptureSize(frame), expected) << frame.width() << "×" << frame.height();
}

TEST(WindowCaptureQualityPolicy, AsksForTheScreenCaptureOnlyWhenTheShapeDiffersByMoreThanEightPercent)
{
    struct Case {
        QSizeF image;
        std::optional<QRectF> frame;
        bool expected;
    };
    const Case cases[] = {
        {{600, 400}, QRectF(0, 0, 1200, 800), false}, {{600, 300}, QRectF(0, 0, 1200, 800), true},
        {{600, 300}, std::nullopt, false},            {{600, 300}, QRectF(0, 0, 1, 800), false},
        {{600, 300}, QRectF(0, 0, 1200, 1), false},   {{1, 300}, QRectF(0, 0, 1200, 800), false},
        {{645, 400}, QRectF(0, 0, 1200, 800), false}, {{650, 400}, QRectF(0, 0, 1200, 800), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPreviewCaptureQualityPolicy::shouldUseScreenCaptureKit(c.image, c.frame), c.expected)
            << c.image.width() << "×" << c.image.height();
}

TEST(WindowPreviewShareableContentStore, ReusesTheListForASecondAndKeepsItThroughAFailedFetch)
{
    int fetches = 0;
    bool fails = false;
    WindowPreviewShareableContentStore store([&]() -> std::optional<QList<platform::WindowServerShareableWindow>> {
        ++fetches;
        if (fails)
            return std::nullopt;
        return QList<platform::WindowServerShareableWindow>{{static_cast<quint32>(fetches), QRectF(0, 0, 10, 10)}};
    });
    using std::chrono::milliseconds;
    ASSERT_TRUE(store.content(milliseconds(0)).has_value());
    EXPECT_EQ(store.content(milliseconds(999))->first().number, 1u) << "within a second the same list";
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(store.content(milliseconds(1000))->first().number, 2u);
    fails = true;
    EXPECT_FALSE(store.content(milliseconds(2500)).has_value());
    fails = false;
    EXPECT_EQ(store.content(milliseconds(2600))->first().number, 4u) << "a failure is not remembered as a fresh sample";
    EXPECT_EQ(store.content(milliseconds(3599))->first().number, 4u);
}

// Two screen-capture pictures within a second share one window list.
TEST(WindowCaptureProviderScreenCapture, CapturesWithinASecondShareTheWindowList)
{
    ManualClock clock;
    int listings = 0;
    WindowCaptureRoutes routes;
    routes.isScreenRecordingAllowed = [] { return true; };
    routes.shareableWindows = [&]() -> std::optional<QList<platform::WindowServerShareableWindow>> {
        ++listings;
        return QList<platform::WindowServerShareableWindow>{{1, QRectF(0, 0, 200, 100)}, {2, QRectF(0, 0, 100, 100)}};
    };
    routes.screenshot = [](quint32, QSize size) { return std::optional<QImage>(captureProviderPicture(size.width(), size.height(), screenColour)); };
    const WindowCaptureProvider provider(routes, clock, quaymark::testing::inlineCaptures());
    const std::pair<std::chrono::milliseconds, int> steps[] = {{std::chrono::milliseconds(0), 1}, {std::chrono::milliseconds(900), 1}, {std::chrono::milliseconds(100), 2}};
    for (const auto& [advance, expectedListings] : steps) {
        clock.advance(advance);
        EXPECT_EQ(QCoro::waitFor(provider.capture(1, std::nullopt))->size(), QSize(200, 100));
        EXPECT_EQ(listings, expectedListings) << clock.monotonic().count();
    }
}

TEST(WindowCaptureProviderThreads, TheRoutesRunOnlyWhereTheExecutorRunsThem)
{
    ManualClock clock;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> queued;
    int privateCalls = 0;
    WindowCaptureRoutes routes;
    routes.isScreenRecordingAllowed = [] { return true; };
    routes.privateCapture = [&](quint32) {
        ++privateCalls;
        return std::optional<QImage>(captureProviderPicture(40, 30, privateColour));
    };
    const WindowCaptureProvider provider(routes, clock, [&](std::function<void()> work, std::function<void()> resume) {
        queued.emplace_back(std::move(work), std::move(resume));
    });
    std::optional<QImage> result;
    bool done = false;
    auto task = provider.capture(9, std::nullopt).then([&](std::optional<QImage> image) {
        result = std::move(image);
        done = true;
    });
    EXPECT_EQ(privateCalls, 0) << "nothing blocking runs on the caller";
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_FALSE(done);
    queued.front().first();
    EXPECT_EQ(privateCalls, 1);
    EXPECT_FALSE(done) << "the answer waits for the hop back";
    queued.front().second();
    EXPECT_TRUE(done);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->size(), QSize(40, 30));
}

} // namespace
