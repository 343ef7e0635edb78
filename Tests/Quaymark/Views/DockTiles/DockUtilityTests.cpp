// The utility tiles' pieces: the identifier parse, the Trash section's sizes, the Trash card's
// texts, picture and clicks, and the hit area laid over the volume and player tiles, driven by
// real mouse events.
#include "Models/DockTiles/DockUtilityItem.hpp"
#include "Support/Formatting.hpp"
#include "Views/DockTiles/DockUtilityHitView.hpp"
#include "Views/DockTiles/DockUtilityPreviewSection.hpp"
#include "Views/DockTiles/TrashPreviewCard.hpp"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace dock_utility_tests {

TEST(DockUtilityItemTest, OnlyThePrefixAndAnExactRawValueNameAnItem)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<DockUtilityItem>>> cases = {
        {QStringLiteral("quaymark.utility.trash"), DockUtilityItem::trash},
        {std::nullopt, std::nullopt},
        {QStringLiteral("quaymark.utility.volumes"), std::nullopt},
        {QStringLiteral("quaymark.utility.players"), std::nullopt},
        {QStringLiteral("quaymark.utility.Trash"), std::nullopt},
        {QStringLiteral("quaymark.utility."), std::nullopt},
        {QStringLiteral("quaymark.utility.trash "), std::nullopt},
        {QStringLiteral("trash"), std::nullopt},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(DockUtility::item(id), expected) << (id ? id->toStdString() : "none");
    EXPECT_EQ(DockUtility::appID(DockUtilityItem::trash), QStringLiteral("quaymark.utility.trash"));
    EXPECT_EQ(DockUtility::item(DockUtility::pseudoApp(DockUtilityItem::trash, QStringLiteral("Trash")).id),
              DockUtilityItem::trash);
}

TEST(DockUtilityPreviewSectionTest, TheCardScrollsOnlyBelowTheHeightThatHoldsItWhole)
{
    struct Case {
        double totalHeight;
        double gridHeight;
        bool scrolls;
    };
    for (const Case c : {Case{202, 150, false}, Case{400, 150, false}, Case{201, 149, true}, Case{100, 80, true},
                         Case{0, 80, true}}) {
        const WindowPreviewGridLayout layout = DockUtilityPreviewSection::layout(260, c.totalHeight);
        EXPECT_EQ(layout.columns, 1) << c.totalHeight;
        EXPECT_EQ(layout.cardWidth, 240) << c.totalHeight;
        EXPECT_DOUBLE_EQ(layout.gridHeight, c.gridHeight) << c.totalHeight;
        EXPECT_EQ(layout.requiresScroll, c.scrolls) << c.totalHeight;
        EXPECT_DOUBLE_EQ(DockUtilityPreviewSection::stackHeight(layout), c.gridHeight + 32) << c.totalHeight;
        EXPECT_GE(DockUtilityPreviewSection::stackHeight(layout), 112) << c.totalHeight;
    }
}

TEST(TrashPreviewCardTest, TheTextsAndPictureFollowTheTrashsFigures)
{
    const TrashInfo empty{0, 0};
    const TrashInfo full{3, 2500};
    EXPECT_EQ(TrashPreviewCard::countText(empty), QStringLiteral("0 Items"));
    EXPECT_EQ(TrashPreviewCard::sizeText(empty), std::nullopt) << "an empty Trash shows no size line";
    EXPECT_EQ(TrashPreviewCard::countText(full), QStringLiteral("3 Items"));
    EXPECT_EQ(TrashPreviewCard::sizeText(full), Formatting::byteCount(2500));
    EXPECT_EQ(TrashPreviewCard::graphic(empty, true), TrashPreviewCard::Graphic::sparkles);
    EXPECT_EQ(TrashPreviewCard::graphic(full, true), TrashPreviewCard::Graphic::paperBall);
    EXPECT_EQ(TrashPreviewCard::graphic(full, false), TrashPreviewCard::Graphic::trash) << "the line icon stands in";
}

TEST(TrashPreviewCardTest, HoverRaisesTheFillAndAClickNeedsPressAndReleaseInside)
{
    int activated = 0;
    QWidget window;
    window.resize(300, 200);
    auto* card = new TrashPreviewCard(TrashInfo{1, 10}, 240, [&activated] { ++activated; }, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(card->size(), QSize(240, 150));
    // The window may show under the pointer: start from a pointer outside the card.
    QEvent away(QEvent::Leave);
    QApplication::sendEvent(card, &away);
    EXPECT_DOUBLE_EQ(card->fillOpacity(), 0.02);
    EXPECT_DOUBLE_EQ(card->borderOpacity(), 0.12);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(card, &enter);
    EXPECT_DOUBLE_EQ(card->fillOpacity(), 0.045);
    EXPECT_DOUBLE_EQ(card->borderOpacity(), 0.22);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    EXPECT_DOUBLE_EQ(card->fillOpacity(), 0.02);

    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(activated, 0) << "released outside: no click";
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(120, 75));
    EXPECT_EQ(activated, 1);
}

// A hit view in a shown window, recording what it reports.
struct HitHarness {
    QWidget window;
    DockUtilityHitView* hit = nullptr;
    QList<bool> hovers;
    int clicks = 0;
    int menuRequests = 0;
    bool providesMenu = true;

    HitHarness()
    {
        window.resize(200, 100);
        hit = new DockUtilityHitView(&window);
        hit->setGeometry(20, 20, 60, 40);
        hit->hoverChanged = [this](bool hovering, const QRectF&) { hovers.append(hovering); };
        hit->click = [this] { ++clicks; };
        hit->menuProvider = [this](const QRectF&) -> QMenu* {
            ++menuRequests;
            if (!providesMenu)
                return nullptr;
            auto* menu = new QMenu;
            menu->addAction(QStringLiteral("Eject"));
            return menu;
        };
    }
    void move(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), hit->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(hit, &event);
    }
};

TEST(DockUtilityHitViewTest, AFirstMoveCountsAsTheEntryOnceUntilTheExit)
{
    HitHarness h;
    h.move(QPoint(5, 5));
    EXPECT_TRUE(h.hovers.isEmpty()) << "not in a shown window: ignored";
    h.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
    h.move(QPoint(5, 5));
    h.move(QPoint(6, 6));
    EXPECT_EQ(h.hovers, QList<bool>({true}));
    QEnterEvent enter(QPointF(7, 7), QPointF(7, 7), h.hit->mapToGlobal(QPointF(7, 7)));
    QApplication::sendEvent(h.hit, &enter);
    EXPECT_EQ(h.hovers, QList<bool>({true})) << "already inside";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(h.hit, &leave);
    QApplication::sendEvent(h.hit, &leave);
    EXPECT_EQ(h.hovers, QList<bool>({true, false}));
    EXPECT_FALSE(h.hit->isPointerInside());
}

TEST(DockUtilityHitViewTest, ClicksAndMenusFollowThePressThatStartedThem)
{
    HitHarness h;
    h.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));

    // Pressed inside, released outside: no click, and the press is over.
    QTest::mousePress(h.hit, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(h.hit->isMouseDown());
    QTest::mouseRelease(h.hit, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(h.clicks, 0);
    EXPECT_FALSE(h.hit->isMouseDown());
    QTest::mouseClick(h.hit, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(h.clicks, 1);

    // A control-click opens the menu and does not click.
    QTest::mousePress(h.hit, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    EXPECT_FALSE(h.hit->isMouseDown());
    QTest::mouseRelease(h.hit, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    EXPECT_EQ(h.clicks, 1);
    EXPECT_EQ(h.menuRequests, 1);
    ASSERT_NE(h.hit->openMenu(), nullptr);
    h.hit->openMenu()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(h.hit->openMenu(), nullptr) << "the closed menu is gone";

    // A right press, then its context-menu event, opens the menu once; a provider without one shows nothing.
    QTest::mousePress(h.hit, Qt::RightButton, {}, QPoint(10, 10));
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(10, 10), h.hit->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(h.hit, &context);
    EXPECT_EQ(h.menuRequests, 2);
    EXPECT_FALSE(h.hit->isMouseDown()) << "a right press never marks a press";
    ASSERT_NE(h.hit->openMenu(), nullptr);
    h.hit->openMenu()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    h.providesMenu = false;
    QApplication::sendEvent(h.hit, &context);
    EXPECT_EQ(h.menuRequests, 3);
    EXPECT_EQ(h.hit->openMenu(), nullptr);
}

} // namespace dock_utility_tests
} // namespace quaymark
