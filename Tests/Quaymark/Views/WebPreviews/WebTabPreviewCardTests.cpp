#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/TabPreviews/PreviewPermissionBar.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"
#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"
#include "Views/WebPreviews/WebTabPreviewCard.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace quaymark {
namespace web_tab_preview_card_tests {

QByteArray png(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

BrowserTabPreviewTarget target(std::optional<QByteArray> favicon = std::nullopt)
{
    BrowserTabPreviewTarget t;
    t.id = QStringLiteral("chrome:1:7");
    t.title = QStringLiteral("Harbour tides");
    t.url = QStringLiteral("https://harbour.example/tides");
    t.faviconData = std::move(favicon);
    return t;
}

struct Recorded {
    QList<bool> hovers;
    int activations = 0;
    int closes = 0;
    int reloads = 0;
    int copies = 0;
};

class WebTabPreviewCardTest : public ::testing::Test {
protected:
    std::unique_ptr<WebTabPreviewCard> make(BrowserTabPreviewTarget t, bool caption, std::optional<QImage> picture)
    {
        WebTabPreviewCard::Actions actions;
        actions.onHoverChange = [this](bool on) { recorded.hovers.append(on); };
        actions.activate = [this] { ++recorded.activations; };
        actions.close = [this] { ++recorded.closes; };
        actions.reload = [this] { ++recorded.reloads; };
        actions.copy = [this] { ++recorded.copies; };
        WebTabPreviewCard::Environment environment;
        environment.loadImage = [picture](const BrowserTabPreviewTarget&, QObject*, std::function<void(std::optional<QImage>)> deliver) {
            deliver(picture);
        };
        environment.loading = &loading;
        environment.notifications = &notifications;
        auto card = std::make_unique<WebTabPreviewCard>(std::move(t), 240, caption, false, std::move(actions), std::move(environment));
        card->show();
        return card;
    }

    ManualScheduler scheduler;
    NotificationCenter notifications;
    BrowserTabLoadingObserver loading{scheduler};
    Recorded recorded;
};

TEST_F(WebTabPreviewCardTest, ThePictureOrTheFaviconPlateFillsTheCard)
{
    QImage page(1200, 800, QImage::Format_ARGB32);
    page.fill(Qt::white);
    const struct {
        const char* name;
        std::optional<QByteArray> favicon;
        std::optional<QImage> picture;
        bool caption;
        bool showsPlate;
        bool showsGlobe;
        int height;
    } cases[] = {
        {"stored picture", png(Qt::red), page, false, false, false, 150},
        {"nothing stored, favicon", png(Qt::red), std::nullopt, true, true, false, 174},
        {"nothing stored, no favicon", std::nullopt, std::nullopt, false, true, true, 150},
        {"favicon data that is no image", QByteArray("not an image"), std::nullopt, true, true, true, 174},
    };
    for (const auto& c : cases) {
        auto card = make(target(c.favicon), c.caption, c.picture);
        EXPECT_EQ(card->height(), c.height) << c.name;
        EXPECT_EQ(card->caption() != nullptr, c.caption) << c.name;
        EXPECT_EQ(card->image().isNull(), !c.picture) << c.name;
        ASSERT_EQ(card->faviconPlate() != nullptr, c.showsPlate) << c.name;
        if (c.showsPlate) {
            // The favicon is decoded off the main thread: the globe until it lands.
            EXPECT_TRUE(QTest::qWaitFor([&] { return FaviconImageCache::images().decodesInFlight() == 0; }, 30000));
            QCoreApplication::processEvents();
            EXPECT_EQ(card->faviconPlate()->showsGlobe(), c.showsGlobe) << c.name;
        }
    }
}

// The picture fills the card's width from its top, at any pixel ratio; every card and paint of one
// picture at one size draws one scaled copy, and another picture is scaled anew.
TEST_F(WebTabPreviewCardTest, CardsOfOnePictureDrawOneScaledCopyFilledFromTheTop)
{
    // 1200 x 800 drawn 240 wide: 160 high, of which the 150 of the picture show; red above 80.
    QImage page(1200, 800, QImage::Format_ARGB32);
    page.fill(Qt::blue);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1200; ++x)
            page.setPixelColor(x, y, Qt::red);
    const auto render = [](WebTabPreviewCard& card, qreal ratio) {
        QImage target((QSizeF(card.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        card.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        return target;
    };
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        auto first = make(target(), false, page);
        auto second = make(target(), false, page);
        const int before = WebTabPreviewCard::scaledPictureScalings();
        const QImage one = render(*first, ratio);
        const QImage two = render(*second, ratio);
        const QImage again = render(*first, ratio);
        EXPECT_EQ(WebTabPreviewCard::scaledPictureScalings(), before + 1);
        EXPECT_EQ(one, two);
        EXPECT_EQ(one, again);
        const auto colourAt = [&](int x, int y) { return one.pixelColor(int(x * ratio), int(y * ratio)); };
        EXPECT_EQ(colourAt(120, 20), QColor(Qt::red));
        EXPECT_EQ(colourAt(120, 70), QColor(Qt::red));
        EXPECT_EQ(colourAt(120, 90), QColor(Qt::blue));
        EXPECT_EQ(colourAt(120, 140), QColor(Qt::blue));

        QImage other = page.copy();
        other.fill(Qt::green);
        auto third = make(target(), false, other);
        EXPECT_EQ(render(*third, ratio).pixelColor(int(120 * ratio), int(20 * ratio)), QColor(Qt::green));
        EXPECT_EQ(WebTabPreviewCard::scaledPictureScalings(), before + 2);
    }
}

TEST_F(WebTabPreviewCardTest, HoverShowsTheLightsAndTheCopiedMarkLastsUntilTheDrawerCloses)
{
    auto card = make(target(), true, std::nullopt);
    EXPECT_EQ(card->lights(), nullptr);
    card->setHovered(true);
    ASSERT_NE(card->lights(), nullptr);
    QList<PreviewTrafficLightButton*> lights = card->lights()->row()->buttons();
    ASSERT_EQ(lights.size(), 3);
    EXPECT_EQ(lights[2]->light().symbol, QStringLiteral("link"));
    lights[2]->click();
    EXPECT_EQ(recorded.copies, 1);
    EXPECT_EQ(card->lights()->row()->buttons()[2]->light().symbol, QStringLiteral("checkmark"));
    card->setHovered(false);
    EXPECT_EQ(card->lights(), nullptr);
    card->setHovered(true);
    EXPECT_EQ(card->lights()->row()->buttons()[2]->light().symbol, QStringLiteral("checkmark")) << "no timer clears it";

    notifications.post(WindowPreviewDrawerController::didCloseNotification);
    EXPECT_FALSE(card->isHovered());
    EXPECT_FALSE(card->isCopied());
    EXPECT_EQ(recorded.hovers, (QList<bool>{true, false, true, false})) << "one hover end for the close";
    notifications.post(WindowPreviewDrawerController::didCloseNotification);
    EXPECT_EQ(recorded.hovers.size(), 4) << "a close while not hovered reports nothing";
    card->setHovered(true);
    EXPECT_EQ(card->lights()->row()->buttons()[2]->light().symbol, QStringLiteral("link"));
    EXPECT_EQ(recorded.activations, 0) << "the lights never activate the tab";
}

TEST_F(WebTabPreviewCardTest, ReloadShowsTheBusyRingAtOnceAndClicksOnTheBodyActivate)
{
    auto card = make(target(), false, std::nullopt);
    EXPECT_EQ(card->loadingIndicator(), nullptr);
    card->setHovered(true);
    card->lights()->row()->buttons()[1]->click();
    EXPECT_EQ(recorded.reloads, 1);
    ASSERT_NE(card->loadingIndicator(), nullptr) << "before the browser reports the load";
    EXPECT_EQ(card->loadingIndicator()->toolTip(), QStringLiteral("Loading"));
    EXPECT_EQ(card->loadingIndicator()->geometry().right(), card->width() - 1) << "at the top-trailing corner";
    scheduler.advance(BrowserTabLoadingObserver::reloadMarkDuration);
    EXPECT_EQ(card->loadingIndicator(), nullptr);

    card->lights()->row()->buttons()[0]->click();
    EXPECT_EQ(recorded.closes, 1);
    EXPECT_EQ(recorded.activations, 0);
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(120, 120));
    EXPECT_EQ(recorded.activations, 1);
}

TEST(WebShortcutPreviewSection, TabsAreCopiedAsMarkdownLinksWithTheirBracketsEscaped)
{
    const struct {
        const char* name;
        QString title;
        QString url;
        QString link;
    } cases[] = {
        {"plain", "Harbour", "https://harbour.example/", "[ Harbour ](https://harbour.example/)"},
        {"trimmed", "  Harbour \n", "https://h.example", "[ Harbour ](https://h.example)"},
        {"brackets and backslash", "a[b]\\c", "https://h.example/x?y=[1]", "[ a\\[b\\]\\\\c ](https://h.example/x?y=[1])"},
        {"empty title", "", "https://h.example", "[  ](https://h.example)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebShortcutPreviewSection::markdownLink(c.title, c.url), c.link) << c.name;
}

TEST(PreviewPermissionBar, TheTitleKeepsAReadableSizeOnOneLine)
{
    const struct {
        double panel;
        double title;
    } sizes[] = {{14, 13}, {8, 9}, {9.5, 9}, {20, 19}};
    for (const auto& c : sizes)
        EXPECT_EQ(PreviewPermissionBar::titleFontSize(c.panel), c.title) << c.panel;
    int runs = 0;
    PreviewPermissionBar bar(QString(200, QLatin1Char('W')), 14, [&] { ++runs; });
    bar.resize(300, 28);
    bar.show();
    EXPECT_EQ(bar.height(), 28);
    EXPECT_LT(bar.titleRect().right(), 300);
    EXPECT_TRUE(bar.shownTitle().endsWith(QChar(0x2026))) << "cut to the bar";
    EXPECT_EQ(bar.fillOpacity(), 0.05);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(runs, 1) << "the whole bar is the target";
}

} // namespace web_tab_preview_card_tests
} // namespace quaymark
