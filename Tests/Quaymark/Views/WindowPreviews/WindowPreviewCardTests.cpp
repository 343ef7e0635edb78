#include "Foundation/NotificationCenter.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/WindowPreviews/WindowPreviewCard.hpp"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quaymark;

namespace {

WindowPreviewSnapshot cardWindow(quint32 id, const QString& title = QStringLiteral("Report"))
{
    WindowPreviewSnapshot snapshot;
    snapshot.id = id;
    snapshot.ownerPID = 100;
    snapshot.ownerName = QStringLiteral("Editor");
    snapshot.title = title;
    return snapshot;
}

void enterWidget(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

void leaveWidget(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

// A card with its own notification centre, recording what it reports.
struct CardHarness {
    // Declared before the card: a hovered card reports leaving when it goes.
    QList<bool> hovers;
    QList<WindowPreviewAction> actions;
    int activations = 0;
    NotificationCenter notifications;
    WindowPreviewCard card;

    explicit CardHarness(WindowPreviewSnapshot snapshot = cardWindow(1))
        : card(std::move(snapshot), nullptr, &notifications)
    {
        card.onHoverChange = [this](bool hovered) { hovers.append(hovered); };
        card.onActivate = [this] { ++activations; };
        card.onAction = [this](WindowPreviewAction action) { actions.append(action); };
        card.show();
    }
};

TEST(WindowPreviewCardView, SizeFollowsTheWidthAndTheCaption)
{
    struct Case {
        double width;
        bool caption;
        QSize size;
        double iconSide;
    };
    const Case cases[] = {
        {240, true, {240, 174}, 42},
        {240, false, {240, 150}, 42},
        {100, false, {100, 63}, 38},
        {111, false, {111, 69}, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CardHarness h;
        h.card.setCardWidth(c.width);
        h.card.setShowsCaption(c.caption);
        EXPECT_EQ(h.card.size(), c.size);
        EXPECT_NEAR(WindowPreviewCard::iconSide(c.width), c.iconSide, 1e-9);
        EXPECT_EQ(h.card.caption() != nullptr, c.caption);
        if (c.caption) {
            EXPECT_EQ(h.card.caption()->geometry(), QRect(0, 150, 240, 24));
        }
    }
}

TEST(WindowPreviewCardView, APictureOfAnotherShapeFillsTheAreaAndIsCutOff)
{
    const QRectF area(0, 0, 240, 150);
    // Wide: full height, overflowing left and right; tall: full width, overflowing top and bottom.
    EXPECT_EQ(WindowPreviewCard::filledRect(QSizeF(400, 100), area), QRectF(-180, 0, 600, 150));
    EXPECT_EQ(WindowPreviewCard::filledRect(QSizeF(100, 200), area), QRectF(0, -165, 240, 480));
    EXPECT_EQ(WindowPreviewCard::filledRect(QSizeF(320, 200), area), area);
}

// The picture area as drawn on white: rounded corners cut away, the picture filling it, or
// without one the application's icon at 72 % over the well colour.
TEST(WindowPreviewCardView, ThePictureAreaShowsThePictureOrTheIconAtSeventyTwoPercent)
{
    const auto render = [](const std::optional<QImage>& picture, const std::optional<QIcon>& icon) {
        CardHarness h;
        h.card.setContent(h.card.snapshot(), picture, icon, 14);
        QImage shot(h.card.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        h.card.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot;
    };
    const auto over = [](QColor top, double opacity, QColor below) {
        const double a = top.alphaF() * opacity;
        return QColor::fromRgbF(float(a * top.redF() + (1 - a) * below.redF()), float(a * top.greenF() + (1 - a) * below.greenF()),
                                float(a * top.blueF() + (1 - a) * below.blueF()));
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    QPixmap red(64, 64);
    red.fill(Qt::red);
    const QImage withIcon = render(std::nullopt, QIcon(red));
    const QColor well = over(QuaymarkThemeColors::contentWell().resolve(), 1, Qt::white);
    EXPECT_EQ(QColor(withIcon.pixel(1, 1)), QColor(Qt::white)) << "the rounded corner is cut away";
    const QColor iconed = QColor(withIcon.pixel(120, 75));
    EXPECT_TRUE(near(iconed, over(Qt::red, 0.72, well))) << iconed.name().toStdString();
    EXPECT_TRUE(near(QColor(withIcon.pixel(120, 10)), well)) << "outside the 42-point icon the well shows";

    QImage wide(400, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    const QImage withPicture = render(wide, QIcon(red));
    EXPECT_TRUE(near(QColor(withPicture.pixel(120, 75)), Qt::blue));
    EXPECT_TRUE(near(QColor(withPicture.pixel(120, 4)), Qt::blue)) << "the picture fills the area to its top";
    EXPECT_EQ(QColor(withPicture.pixel(1, 1)), QColor(Qt::white));

    // Neither: the window glyph in a 24-point box at the centre, the well around it.
    const QImage bare = render(std::nullopt, std::nullopt);
    int inked = 0;
    for (int y = 75 - 12; y < 75 + 12; ++y)
        for (int x = 120 - 12; x < 120 + 12; ++x)
            inked += near(QColor(bare.pixel(x, y)), well) ? 0 : 1;
    EXPECT_GT(inked, 20) << "the glyph is drawn";
    EXPECT_TRUE(near(QColor(bare.pixel(120, 30)), well));
}

TEST(WindowPreviewCardView, ControlsFollowTheWindowsFlags)
{
    struct Case {
        const char* name;
        bool minimized;
        bool fullscreen;
        const char* yellowHelp;
        bool yellowEnabled;
        const char* greenSymbol;
    };
    const Case cases[] = {
        {"plain", false, false, "Minimize Window", true, "arrow.up.left.and.arrow.down.right"},
        {"minimised", true, false, "Restore Window", true, "arrow.up.left.and.arrow.down.right"},
        {"full screen", false, true, "Minimize Window", false, "arrow.down.right.and.arrow.up.left"},
        {"minimised and full screen", true, true, "Restore Window", false, "arrow.down.right.and.arrow.up.left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPreviewSnapshot window = cardWindow(1);
        window.isMinimized = c.minimized;
        window.isFullscreen = c.fullscreen;
        const QList<PreviewTrafficLight> lights = WindowPreviewCard::trafficLights(window, {});
        ASSERT_EQ(lights.size(), 3);
        EXPECT_EQ(lights[0].help, QStringLiteral("Close Window"));
        EXPECT_TRUE(lights[0].isEnabled);
        EXPECT_EQ(lights[0].color, PreviewTrafficLight::red());
        EXPECT_EQ(lights[1].help, QString::fromLatin1(c.yellowHelp));
        EXPECT_EQ(lights[1].isEnabled, c.yellowEnabled);
        EXPECT_EQ(lights[1].color, PreviewTrafficLight::yellow());
        EXPECT_EQ(lights[2].symbol, QString::fromLatin1(c.greenSymbol));
        EXPECT_EQ(lights[2].help, QStringLiteral("Toggle Full Screen"));
        EXPECT_TRUE(lights[2].isEnabled);
    }
}

TEST(WindowPreviewCardView, HoverShowsControlsThatActWithoutActivating)
{
    WindowPreviewSnapshot window = cardWindow(1);
    window.isFullscreen = true;
    CardHarness h(window);
    EXPECT_EQ(h.card.lights(), nullptr);
    enterWidget(&h.card);
    ASSERT_NE(h.card.lights(), nullptr);
    // Inset 6 from the card's top-leading corner, 14-point circles 9 apart.
    const QList<PreviewTrafficLightButton*> buttons = h.card.lights()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buttons[i]->mapTo(&h.card, QPoint(0, 0)), QPoint(6 + 23 * i, 6));

    QTest::mouseClick(h.card.actionButton(WindowPreviewAction::close), Qt::LeftButton, {}, QPoint(7, 7));
    QTest::mouseClick(h.card.actionButton(WindowPreviewAction::minimize), Qt::LeftButton, {}, QPoint(7, 7));
    QTest::mouseClick(h.card.actionButton(WindowPreviewAction::toggleFullscreen), Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(h.actions, (QList<WindowPreviewAction>{WindowPreviewAction::close, WindowPreviewAction::toggleFullscreen}))
        << "the grey minimise control of a full-screen window does nothing";
    EXPECT_EQ(h.activations, 0);
    EXPECT_FALSE(h.card.actionButton(WindowPreviewAction::minimize)->showsSymbol());

    QTest::mouseClick(&h.card, Qt::LeftButton, {}, QPoint(120, 100));
    EXPECT_EQ(h.activations, 1);
}

TEST(WindowPreviewCardView, HoverIsReportedOnceEachWayAndDroppedWhenTheDrawerCloses)
{
    CardHarness h;
    enterWidget(&h.card);
    enterWidget(&h.card);
    leaveWidget(&h.card);
    EXPECT_EQ(h.hovers, (QList<bool>{true, false}));

    enterWidget(&h.card);
    h.notifications.post(WindowPreviewDrawerController::didCloseNotification);
    EXPECT_EQ(h.hovers, (QList<bool>{true, false, true, false}));
    EXPECT_FALSE(h.card.isHovered());
    EXPECT_EQ(h.card.lights(), nullptr) << "the controls go with the hover";

    enterWidget(&h.card);
    h.card.hide();
    EXPECT_EQ(h.hovers.last(), false) << "a card leaving the grid drops its hover";
}

// Two cards side by side in a shown window, driven by pointer events delivered to that window.
// A click on a light flips the window's flags at once, as the drawer's refresh does.
TEST(WindowPreviewCardView, ALightClickedAndThenLeftForAnotherCardStaysAliveAndFollowsTheFlags)
{
    NotificationCenter notifications;
    QWidget window;
    window.resize(520, 200);
    WindowPreviewCard left(cardWindow(1), &window, &notifications);
    WindowPreviewCard right(cardWindow(2), &window, &notifications);
    left.move(0, 0);
    right.move(260, 0);
    QList<WindowPreviewAction> actions;
    left.onAction = [&](WindowPreviewAction action) {
        actions.append(action);
        WindowPreviewSnapshot changed = left.snapshot();
        if (action == WindowPreviewAction::minimize)
            changed.isMinimized = !changed.isMinimized;
        left.setContent(changed, std::nullopt, std::nullopt, 14);
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();

    QTest::mouseMove(handle, QPoint(120, 100));
    ASSERT_TRUE(left.isHovered());
    QPointer<PreviewTrafficLightButton> minimize = left.actionButton(WindowPreviewAction::minimize);
    ASSERT_TRUE(minimize);
    const QPoint onLight = minimize->mapTo(&window, QPoint(7, 7));
    QTest::mouseMove(handle, onLight);
    QTest::mousePress(handle, Qt::LeftButton, {}, onLight);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, onLight);
    ASSERT_EQ(actions, QList<WindowPreviewAction>{WindowPreviewAction::minimize});
    ASSERT_TRUE(minimize) << "the light under the pointer outlives its own click";
    EXPECT_EQ(minimize->light().help, QStringLiteral("Restore Window"));
    EXPECT_EQ(left.actionButton(WindowPreviewAction::minimize), minimize.data());

    QTest::mouseMove(handle, QPoint(380, 100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(left.isHovered());
    EXPECT_EQ(left.lights(), nullptr);
    EXPECT_TRUE(right.isHovered());
    ASSERT_NE(right.actionButton(WindowPreviewAction::minimize), nullptr);

    // Back on the first card: the same lights again, one click more restores.
    QTest::mouseMove(handle, onLight);
    ASSERT_TRUE(left.isHovered());
    EXPECT_EQ(left.actionButton(WindowPreviewAction::minimize), minimize.data());
    QTest::mousePress(handle, Qt::LeftButton, {}, onLight);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, onLight);
    ASSERT_TRUE(minimize);
    EXPECT_EQ(minimize->light().help, QStringLiteral("Minimize Window"));
    EXPECT_EQ(actions.size(), 2);
}

TEST(WindowPreviewCardView, CaptionReadsTheDisplayTitle)
{
    CardHarness h(cardWindow(1, QString()));
    h.card.setShowsCaption(true);
    ASSERT_NE(h.card.caption(), nullptr);
    EXPECT_EQ(h.card.caption()->title(), QStringLiteral("Untitled Window"));
    WindowPreviewSnapshot renamed = cardWindow(1, QStringLiteral("Budget"));
    h.card.setContent(renamed, std::nullopt, std::nullopt, 14);
    EXPECT_EQ(h.card.caption()->title(), QStringLiteral("Budget"));
}

TEST(PreviewDrawerChromeViews, TextSizesHaveFloors)
{
    struct Case {
        double panel;
        double title;
        double caption;
    };
    const Case cases[] = {{6, 10, 9}, {14, 14, 13}, {9.5, 10, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        EXPECT_DOUBLE_EQ(PreviewDrawerTitle::fontSize(c.panel), c.title);
        EXPECT_DOUBLE_EQ(PreviewCardCaption::fontSize(c.panel), c.caption);
        PreviewCardCaption caption(QStringLiteral("Title"), 240, c.panel);
        EXPECT_EQ(caption.text()->font().pointSizeF(), QuaymarkFont::system(c.caption, QFont::Medium).pointSizeF());
    }
}

TEST(PreviewDrawerChromeViews, CaptionAndTitleGeometry)
{
    PreviewCardCaption narrow(QStringLiteral("Title"), 3, 14);
    EXPECT_EQ(narrow.size(), QSize(3, 24));
    EXPECT_DOUBLE_EQ(narrow.textBox().width(), 0);
    PreviewCardCaption wide(QStringLiteral("Title"), 240, 14);
    EXPECT_EQ(wide.textBox(), QRectF(2, 2, 236, 20));

    PreviewDrawerTitle title;
    title.setContent(std::nullopt, QStringLiteral("Editor"), false, 14);
    EXPECT_DOUBLE_EQ(title.textLeft(), 0) << "without icon the text comes first";
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::blue);
    title.setContent(QIcon(pixmap), QStringLiteral("Editor"), false, 14);
    EXPECT_DOUBLE_EQ(title.textLeft(), 28);
    EXPECT_FALSE(title.clipsIcon());
}

TEST(PreviewDrawerChromeViews, TrafficLightRowsAndDisabledLights)
{
    EXPECT_EQ(PreviewTrafficLights::rowSize(0), QSize(12, 12)) << "only the inset";
    EXPECT_EQ(PreviewTrafficLights::rowSize(3), QSize(6 + 14 * 3 + 9 * 2 + 6, 26));

    int presses = 0;
    PreviewTrafficLightButton disabled({PreviewTrafficLight::yellow(), QStringLiteral("minus"), QStringLiteral("Minimize"), false,
                                        [&presses] { ++presses; }});
    disabled.show();
    QTest::mouseClick(&disabled, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(disabled.showsSymbol());
    EXPECT_NE(disabled.fillColor(), PreviewTrafficLight::yellow());
    EXPECT_NEAR(disabled.fillColor().alphaF(), 0.55, 0.01);
    EXPECT_EQ(disabled.focusPolicy(), Qt::NoFocus);

    PreviewTrafficLightButton enabled({PreviewTrafficLight::green(), QStringLiteral("minus"), QStringLiteral("Go"), true,
                                       [&presses] { ++presses; }});
    enabled.show();
    QTest::mouseClick(&enabled, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(presses, 0) << "a corner of the square is outside the circle";
    QTest::mouseClick(&enabled, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(presses, 1);
}

TEST(PreviewDrawerChromeViews, MoreButtonOpensTheMenuWithEitherButtonAndReportsOpenThenClosed)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool providerGivesMenu;
        const char* expectedMenu;
    };
    const Case cases[] = {
        {"primary, caller's menu", Qt::LeftButton, true, "provided"},
        {"secondary, caller's menu", Qt::RightButton, true, "provided"},
        {"provider returns nothing: the standard menu", Qt::LeftButton, false, "standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<bool> reports;
        RunningAppInfo app;
        app.id = QStringLiteral("bundle:com.example.Editor");
        QStringList standardFor;
        QWidget host;
        auto* button = new PreviewHeaderMoreButton(
            app,
            [&standardFor](const RunningAppInfo& a) {
                standardFor.append(a.id);
                auto* menu = new QMenu;
                menu->setObjectName(QStringLiteral("standard"));
                return menu;
            },
            [&c]() -> QMenu* {
                if (!c.providerGivesMenu)
                    return nullptr;
                auto* menu = new QMenu;
                menu->setObjectName(QStringLiteral("provided"));
                return menu;
            },
            [&reports](bool open) { reports.append(open); }, &host);
        host.show();
        const QColor idle = button->iconColor();
        QTest::mouseClick(button, c.button, {}, QPoint(8, 8));
        ASSERT_NE(button->openMenu(), nullptr);
        EXPECT_EQ(button->openMenu()->objectName(), QString::fromLatin1(c.expectedMenu));
        EXPECT_EQ(standardFor.isEmpty(), c.providerGivesMenu);
        EXPECT_EQ(reports, QList<bool>{true}) << "told before the menu shows";
        leaveWidget(button);
        EXPECT_TRUE(button->isMenuOpen());
        EXPECT_NE(button->iconColor(), idle) << "the accent stays while the menu is open";
        QCoreApplication::processEvents(); // the menu pops up on the next turn
        EXPECT_EQ(button->openMenu()->pos(), button->mapToGlobal(QPoint(0, 17 + 4))) << "4 points below the bottom-left corner";
        button->openMenu()->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(reports, (QList<bool>{true, false}));
        EXPECT_FALSE(button->isMenuOpen());
        EXPECT_EQ(button->iconColor(), idle);
    }
}

TEST(PreviewDrawerChromeViews, MoreButtonWithNoMenuToShowShowsNoneAndReportsNothing)
{
    QList<bool> reports;
    QWidget host;
    auto* button = new PreviewHeaderMoreButton(
        RunningAppInfo{}, [](const RunningAppInfo&) -> QMenu* { return nullptr; }, [] () -> QMenu* { return nullptr; },
        [&reports](bool open) { reports.append(open); }, &host);
    host.show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8));
    QCoreApplication::processEvents();
    EXPECT_EQ(button->openMenu(), nullptr);
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_TRUE(reports.isEmpty());
}

// The pointer is over the button only inside the circle inscribed in its 17-point square.
TEST(PreviewDrawerChromeViews, MoreButtonHoversOnlyInsideItsCircle)
{
    QWidget host;
    host.resize(60, 60);
    auto* button = new PreviewHeaderMoreButton(
        RunningAppInfo{}, [](const RunningAppInfo&) { return new QMenu; }, {}, [](bool) {}, &host);
    button->move(20, 20);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWindow* handle = host.windowHandle();
    const QColor idle = button->iconColor();
    struct Step {
        const char* name;
        QPoint at; // in the button's coordinates
        bool hovered;
    };
    const Step steps[] = {
        {"beside the button", {-10, 8}, false},
        {"a corner of the square", {1, 1}, false},
        {"the centre", {8, 8}, true},
        {"the far corner", {16, 16}, false},
        {"the circle's right edge", {16, 8}, true},
        {"off the button", {30, 8}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::mouseMove(handle, button->mapTo(&host, step.at));
        QCoreApplication::processEvents();
        EXPECT_EQ(button->isHovered(), step.hovered);
        EXPECT_EQ(button->iconColor() != idle, step.hovered);
    }
}

TEST(PreviewDrawerChromeViews, MoreButtonGoneWithItsMenuOpenStillReportsTheClose)
{
    QList<bool> reports;
    auto* button = new PreviewHeaderMoreButton(
        RunningAppInfo{}, [](const RunningAppInfo&) { return new QMenu; }, {}, [&reports](bool open) { reports.append(open); });
    button->present();
    delete button;
    EXPECT_EQ(reports, (QList<bool>{true, false}));
    QCoreApplication::processEvents();
}

} // namespace
