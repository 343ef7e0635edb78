// The web previews' chrome: the address pill's parts and fonts, the loading ring and its tip, the
// favicon plate's globe, the tab controls' icons, the toolbar's divider.
#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(WebAddressPill, TheDomainIsBoldAndPrimaryOnlyWithoutATitle)
{
    ManualScheduler scheduler;
    WebAddressPill pill(&scheduler);
    pill.resize(300, 24);
    const struct {
        std::optional<QString> title;
        std::optional<QString> domain;
        bool showsTitle;
        bool showsDomain;
        QFont::Weight domainWeight;
        bool primaryDomain;
    } cases[] = {
        {QString(), QStringLiteral("example.com"), false, true, QFont::DemiBold, true},
        {std::nullopt, QStringLiteral("example.com"), false, true, QFont::DemiBold, true},
        {QStringLiteral("Welcome"), QStringLiteral("example.com"), true, true, QFont::Normal, false},
        {QStringLiteral("Welcome"), std::nullopt, true, false, QFont::Normal, false},
    };
    for (const auto& c : cases) {
        pill.setContent(c.title, c.domain, false, QImage());
        const QString label = c.title.value_or(QStringLiteral("<none>"));
        EXPECT_EQ(pill.showsTitle(), c.showsTitle) << label.toStdString();
        EXPECT_EQ(!pill.titleRect().isEmpty(), c.showsTitle) << label.toStdString();
        EXPECT_EQ(!pill.domainRect().isEmpty(), c.showsDomain) << label.toStdString();
        if (!c.showsDomain)
            continue;
        EXPECT_EQ(pill.domainFont().weight(), c.domainWeight) << label.toStdString();
        EXPECT_EQ(pill.domainColor(), c.primaryDomain ? QuaymarkSystemColors::label().resolve()
                                                      : QuaymarkSystemColors::secondaryLabel().resolve());
    }
    EXPECT_EQ(pill.titleFont().weight(), QFont::DemiBold);
    EXPECT_EQ(pill.iconRect(), QRectF(7, 4, 16, 16));
}

TEST(WebAddressPill, TheTitleKeepsItsWidthWhileTheDomainGivesWay)
{
    ManualScheduler scheduler;
    WebAddressPill pill(&scheduler);
    pill.setContent(QStringLiteral("Title"), QStringLiteral("a-rather-long-domain-name.example.com"), false, QImage());
    const double natural = pill.titleRect().width();
    pill.resize(pill.sizeHint());
    const double fullDomain = pill.domainRect().width();
    pill.resize(pill.sizeHint().width() - 60, 24);
    EXPECT_EQ(pill.titleRect().width(), natural);
    EXPECT_EQ(pill.domainRect().width(), fullDomain - 60);
    EXPECT_LE(pill.domainRect().right(), pill.width() - WebAddressPill::trailingPadding);
}

TEST(WebAddressPill, TheRingAndItsTipShowOnlyWhileLoading)
{
    ManualScheduler scheduler;
    QWidget window;
    auto* pill = new WebAddressPill(&scheduler, &window);
    pill->resize(260, 24);
    window.show();
    pill->setContent(std::nullopt, QStringLiteral("example.com"), true, QImage());
    ASSERT_NE(pill->loadingIndicator(), nullptr);
    EXPECT_TRUE(pill->loadingIndicator()->isVisible());
    EXPECT_FALSE(pill->loadingIndicator()->onDarkPlate());
    EXPECT_TRUE(pill->loadingIndicator()->spinner()->isAnimating());
    QWidget* frame = pill->loadingIndicator()->parentWidget();
    EXPECT_EQ(frame->size(), QSize(14, 14));
    EXPECT_EQ(frame->geometry().right() + 1, 260 - 10) << "10 points before the trailing edge";
    EXPECT_LE(pill->domainRect().right(), frame->x() - WebAddressPill::spacing);

    pill->setContent(std::nullopt, QStringLiteral("example.com"), false, QImage());
    EXPECT_FALSE(pill->loadingIndicator()->isVisible());
    EXPECT_FALSE(frame->isVisible()) << "its tip's frame goes with it";
    EXPECT_FALSE(pill->loadingIndicator()->spinner()->isAnimating()) << "a hidden ring does not turn";
}

TEST(WebFaviconPlate, WithoutAnImageShowsTheGreyGlobeInAPaddedWhitePlate)
{
    WebFaviconPlate plate(14);
    EXPECT_TRUE(plate.showsGlobe());
    EXPECT_EQ(plate.plateRect().size(), QSizeF(34, 34));
    EXPECT_EQ(plate.iconRect(), plate.plateRect().adjusted(10, 10, -10, -10));
    EXPECT_EQ(WebFaviconPlate::globeColor(), QColor::fromRgbF(0, 0, 0, 0.38f));
    // The globe is drawn: grey pixels inside the icon square, the plate white around it.
    plate.resize(plate.size());
    const QImage drawn = plate.grab().toImage();
    const QPoint edge(int(plate.plateRect().center().x()), int(plate.plateRect().top()) + 3);
    EXPECT_GT(qGray(drawn.pixel(edge)), 240);
    bool grey = false;
    const QRect icon = plate.iconRect().toRect();
    for (int y = icon.top(); y <= icon.bottom() && !grey; ++y)
        for (int x = icon.left(); x <= icon.right() && !grey; ++x)
            grey = qGray(drawn.pixel(x, y)) < 200;
    EXPECT_TRUE(grey);

    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    plate.setImage(red);
    EXPECT_FALSE(plate.showsGlobe());
    EXPECT_EQ(QColor(plate.grab().toImage().pixel(plate.iconRect().center().toPoint())), QColor(Qt::red));
}

TEST(WebTabTrafficLights, CloseReloadAndCopyInOrderTheCopyShowingACheckWhileCopied)
{
    QStringList pressed;
    WebTabTrafficLights lights(false, [&] { pressed << "close"; }, [&] { pressed << "reload"; }, [&] { pressed << "copy"; });
    const QList<PreviewTrafficLightButton*> buttons = lights.row()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    const struct {
        QColor color;
        const char* symbol;
        const char* help;
    } expected[] = {
        {PreviewTrafficLight::red(), "xmark", "Close Tab"},
        {PreviewTrafficLight::yellow(), "arrow.clockwise", "Reload"},
        {PreviewTrafficLight::green(), "link", "Copy Title and Link"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->light().color, expected[i].color) << i;
        EXPECT_EQ(buttons[i]->light().symbol, QString::fromUtf8(expected[i].symbol)) << i;
        EXPECT_EQ(buttons[i]->light().help, QString::fromUtf8(expected[i].help)) << i;
        EXPECT_TRUE(buttons[i]->light().isEnabled) << i;
        buttons[i]->click();
    }
    EXPECT_EQ(pressed, (QStringList{"close", "reload", "copy"}));

    lights.setContent(true, {}, {}, {});
    EXPECT_EQ(lights.row()->buttons()[2]->light().symbol, QStringLiteral("checkmark"));
}

TEST(WebPreviewToolbarBackground, HoldsItsViewInsideTheBleedWithTheDividerOnItsBottomEdge)
{
    auto* content = new QWidget;
    content->setFixedSize(200, 24);
    WebPreviewToolbarBackground toolbar(content, 10, 6);
    toolbar.resize(toolbar.sizeHint());
    toolbar.show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), QRect(10, 6, 200, 24));
    EXPECT_EQ(toolbar.size(), QSize(220, 36));
    EXPECT_EQ(toolbar.dividerRect(), QRectF(0, 35.5, 220, 0.5));
    EXPECT_EQ(content->geometry().bottom() + 1 + 6, toolbar.height()) << "the divider 6 points below the view";
}

} // namespace
} // namespace quaymark
