#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"

#include "Support/Trash/EmptyTrashIconProvider.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverCardWindow.hpp"

#include "Foundation/Scheduler.hpp"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using Action = HorizontalAppHoverAction;

namespace {

Action symbolAction(const QString& id, QStringList* log, bool destructive = false, double rotation = 0)
{
    Action action;
    action.id = id;
    action.kind = Action::Symbol{QStringLiteral("power"), rotation, destructive};
    action.action = [log, id] { log->append(id); };
    return action;
}

Action clearAction(const QString& id, QStringList* log, bool disabled)
{
    Action action;
    action.id = id;
    action.kind = Action::Clear{true, disabled};
    action.action = [log, id] { log->append(id); };
    return action;
}

Action vpnAction(const QString& id, QStringList* log, bool on, double width = 30, double height = 16)
{
    Action action;
    action.id = id;
    action.role = Action::Role::vpnToggle;
    action.kind = Action::VpnToggle{on, width, height};
    action.action = [log, id] { log->append(id); };
    return action;
}

void mouse(QWidget* widget, QEvent::Type type, QPointF point)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPointF point)
{
    mouse(widget, QEvent::MouseButtonPress, point);
    mouse(widget, QEvent::MouseButtonRelease, point);
}

struct CardFixture {
    QStringList ownRuns;
    QStringList performed;
    QList<bool> hovers;

    std::unique_ptr<HorizontalAppHoverActionsCard> make(QList<Action> actions, bool withPerform, bool background = true)
    {
        std::optional<HorizontalAppHoverActionsCard::PerformAction> perform;
        if (withPerform)
            perform = [this](const Action& action) { performed.append(action.id); };
        return std::make_unique<HorizontalAppHoverActionsCard>(std::move(actions), 8, 6, 10, background, false, perform,
                                                               [this](bool inside) { hovers.append(inside); });
    }
};

} // namespace

TEST(HorizontalAppHoverActionsCard, LaysButtonsOutLeftToRightInsideThePadding)
{
    CardFixture f;
    auto card = f.make({symbolAction("a", &f.ownRuns), vpnAction("v", &f.ownRuns, true), clearAction("c", &f.ownRuns, false)}, false);
    const QRectF plate = card->plateRect();
    // Row: 17 + 10 + 30 + 10 + 17 wide, as high as the tallest button.
    EXPECT_EQ(plate.size(), QSizeF(84 + 16, 17 + 12));
    EXPECT_EQ(card->actionFrame(0), QRectF(plate.left() + 8, plate.top() + 6, 17, 17));
    EXPECT_EQ(card->actionFrame(1), QRectF(plate.left() + 8 + 27, plate.top() + 6 + 0.5, 30, 16)) << "centred vertically";
    EXPECT_EQ(card->actionFrame(2).left(), plate.left() + 8 + 27 + 40);
    const QMargins shadow = HorizontalAppHoverActionsCard::shadowMargins();
    EXPECT_GE(shadow.bottom(), HorizontalAppHoverActionsCard::kShadowBlur + HorizontalAppHoverActionsCard::kShadowOffsetY);
    EXPECT_EQ(card->size(), QSize(int(plate.width()) + shadow.left() + shadow.right(), int(plate.height()) + shadow.top() + shadow.bottom()));

    // No actions: only the padding, still reporting the hover, with or without a plate.
    for (const bool background : {true, false}) {
        auto empty = f.make({}, false, background);
        EXPECT_EQ(empty->plateRect().size(), QSizeF(16, 12));
        f.hovers.clear();
        mouse(empty.get(), QEvent::MouseMove, empty->plateRect().center());
        EXPECT_EQ(f.hovers, QList<bool>{true});
    }
}

TEST(HorizontalAppHoverActionsCard, PressRunsPerformActionOrTheOwnClosureExactlyOnce)
{
    struct Case {
        bool withPerform;
        int index;
        QStringList performed;
        QStringList ownRuns;
    };
    const Case cases[] = {
        {true, 0, {"a"}, {}},  {true, 1, {"v"}, {}},  {false, 0, {}, {"a"}}, {false, 1, {}, {"v"}},
        {true, 2, {}, {}},     {false, 2, {}, {}}, // the disabled clear button does nothing
        {true, 3, {"c"}, {}},  {false, 3, {}, {"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "perform " << c.withPerform << " index " << c.index);
        CardFixture f;
        auto card = f.make({symbolAction("a", &f.ownRuns), vpnAction("v", &f.ownRuns, false),
                            clearAction("off", &f.ownRuns, true), clearAction("c", &f.ownRuns, false)},
                           c.withPerform);
        click(card.get(), card->actionFrame(c.index).center());
        EXPECT_EQ(f.performed, c.performed);
        EXPECT_EQ(f.ownRuns, c.ownRuns);
    }
    // A press that ends off the button it began on runs nothing.
    CardFixture f;
    auto card = f.make({symbolAction("a", &f.ownRuns), symbolAction("b", &f.ownRuns)}, false);
    mouse(card.get(), QEvent::MouseButtonPress, card->actionFrame(0).center());
    mouse(card.get(), QEvent::MouseButtonRelease, card->actionFrame(1).center());
    EXPECT_TRUE(f.ownRuns.isEmpty());
}

TEST(HorizontalAppHoverActionsCard, HoverHighlightsTheButtonUnderThePointerOnly)
{
    CardFixture f;
    auto card = f.make({symbolAction("quit", &f.ownRuns, true), symbolAction("new", &f.ownRuns),
                        clearAction("off", &f.ownRuns, true), vpnAction("vpn", &f.ownRuns, true)},
                       false, false);
    const QuaymarkColorEnvironment light;
    const QColor secondary = QuaymarkSystemColors::secondaryLabel().resolve(light);
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve(light);
    EXPECT_FALSE(card->hoveredActionID().has_value());
    EXPECT_EQ(card->tint(0, light), secondary);

    mouse(card.get(), QEvent::MouseMove, card->actionFrame(0).center());
    EXPECT_EQ(card->hoveredActionID(), QString("quit"));
    EXPECT_EQ(card->tint(0, light), QColor(255, 59, 48)) << "destructive turns red";
    EXPECT_EQ(card->tint(1, light), secondary);

    mouse(card.get(), QEvent::MouseMove, card->actionFrame(1).center());
    EXPECT_EQ(card->hoveredActionID(), QString("new"));
    EXPECT_EQ(card->tint(0, light), secondary) << "entering another button leaves the first";
    EXPECT_EQ(card->tint(1, light), accent);

    mouse(card.get(), QEvent::MouseMove, card->actionFrame(2).center());
    EXPECT_EQ(card->tint(2, light), secondary) << "a disabled clear button stays secondary";
    EXPECT_DOUBLE_EQ(card->opacity(2), 0.35);
    mouse(card.get(), QEvent::MouseMove, card->actionFrame(3).center());
    EXPECT_EQ(card->hoveredActionID(), QString("vpn")) << "the switch's hover is recorded";

    // Into the padding: no button, but still inside the plate; the plate's corner is outside.
    f.hovers.clear();
    mouse(card.get(), QEvent::MouseMove, card->plateRect().topLeft() + QPointF(4, 4));
    EXPECT_FALSE(card->hoveredActionID().has_value());
    EXPECT_TRUE(f.hovers.isEmpty());
    mouse(card.get(), QEvent::MouseMove, card->plateRect().topLeft() + QPointF(0.5, 0.5));
    EXPECT_EQ(f.hovers, QList<bool>{false}) << "the sensitive area is the rounded rectangle";
}

TEST(HorizontalAppHoverActionsCard, SwitchKnobSitsAgainstTheEndItsStateNames)
{
    const QRectF track(10, 20, 30, 16);
    EXPECT_EQ(HorizontalAppHoverActionsCard::vpnKnobFrame(track, true), QRectF(10 + 30 - 2 - 12, 22, 12, 12));
    EXPECT_EQ(HorizontalAppHoverActionsCard::vpnKnobFrame(track, false), QRectF(12, 22, 12, 12));
    EXPECT_EQ(HorizontalAppHoverActionsCard::clearGlyphSide(false), 14);
    EXPECT_EQ(HorizontalAppHoverActionsCard::clearGlyphSide(true), 13);
}

TEST(HorizontalAppHoverActionsCard, RotatedSymbolTurnsInsideAnUnturnedFrame)
{
    CardFixture f;
    auto straight = f.make({symbolAction("a", &f.ownRuns, false, 0)}, false, false);
    auto turned = f.make({symbolAction("a", &f.ownRuns, false, 45)}, false, false);
    EXPECT_EQ(straight->actionFrame(0), turned->actionFrame(0));
    const QImage a = straight->grab().toImage();
    const QImage b = turned->grab().toImage();
    EXPECT_NE(a, b) << "the glyph itself is drawn turned";
}

TEST(EmptyTrashIconProvider, DecodesTheEmbeddedBroomOnceAndRefusesGarbage)
{
    const auto& image = EmptyTrashIconProvider::image();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(&image, &EmptyTrashIconProvider::image()) << "made once";
    EXPECT_EQ(image->size(), QSize(128, 128));
    int opaque = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            opaque += image->pixelColor(x, y).alpha() > 128;
    EXPECT_GT(opaque, 128 * 128 / 20) << "a glyph, not an empty canvas";
    EXPECT_LT(opaque, 128 * 128 / 2);
    EXPECT_TRUE(EmptyTrashIconProvider::svgDocument().contains("viewBox=\"0 0 1024 1024\""));
    EXPECT_FALSE(EmptyTrashIconProvider::decode("<svg><path d=").has_value());
    EXPECT_FALSE(EmptyTrashIconProvider::decode("not an image").has_value());
}

TEST(HorizontalAppHoverCardWindow, OpensForActionsAndClosesAfterThePointerLeavesBothTileAndCard)
{
    ManualScheduler scheduler;
    HorizontalAppHoverCardWindow window(scheduler);
    QStringList runs;
    HorizontalAppHoverPresentation presentation;
    presentation.titleProvider = [] { return std::optional<QString>(QStringLiteral("Mail")); };
    presentation.actionsProvider = [&] { return QList<Action>{symbolAction("quit", &runs, true)}; };
    const QRectF tile(200, 400, 34, 40);

    window.tileHoverChanged(true, presentation, tile);
    ASSERT_TRUE(window.isVisible());
    ASSERT_NE(window.card(), nullptr);
    EXPECT_EQ(window.title(), QString("Mail"));
    EXPECT_LE(window.geometry().bottom(), tile.top()) << "above the tile";
    EXPECT_NEAR(window.geometry().center().x(), tile.center().x(), 1);

    // Leaving the tile for the card keeps it; leaving the card closes it after the delay.
    window.tileHoverChanged(false, presentation, tile);
    mouse(window.card(), QEvent::MouseMove, window.card()->plateRect().center());
    scheduler.advance(HorizontalAppHoverCardWindow::kCloseDelay * 2);
    EXPECT_TRUE(window.isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.card(), &leave);
    scheduler.advance(HorizontalAppHoverCardWindow::kCloseDelay);
    EXPECT_FALSE(window.isVisible());

    // A press runs the action and closes the card; a tile without actions shows none.
    window.tileHoverChanged(true, presentation, tile);
    click(window.card(), window.card()->actionFrame(0).center());
    EXPECT_EQ(runs, QStringList{"quit"});
    EXPECT_FALSE(window.isVisible());
    presentation.actionsProvider = [] { return QList<Action>(); };
    window.tileHoverChanged(true, presentation, tile);
    EXPECT_FALSE(window.isVisible());
}

TEST(HorizontalAppHoverCardWindow, GoesBelowTheTileWhenTheScreenHasNoRoomAbove)
{
    const QSize card(60, 40);
    const QRect screen(0, 0, 800, 600);
    const QPoint above = HorizontalAppHoverCardWindow::placement(QRectF(100, 300, 34, 40), card, screen);
    EXPECT_LT(above.y(), 300);
    const QPoint below = HorizontalAppHoverCardWindow::placement(QRectF(100, 10, 34, 40), card, screen);
    EXPECT_GT(below.y(), 10 + 40 - card.height() / 2);
    const QPoint clamped = HorizontalAppHoverCardWindow::placement(QRectF(790, 300, 34, 40), card, screen);
    EXPECT_EQ(clamped.x(), 800 - 60) << "kept on the screen";
}
