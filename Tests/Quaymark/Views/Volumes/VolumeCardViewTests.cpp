// The volume card: its measures from the width, what it shows in each state, and where real
// clicks, hovering and its menu lead.
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Formatting.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/Volumes/VolumeCardView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace volume_card_tests {

MountedVolumeInfo stick(bool mounted = true)
{
    MountedVolumeInfo v;
    v.id = QStringLiteral("AB-12");
    v.name = QStringLiteral("Stick");
    if (mounted) {
        v.mountURL = QUrl::fromLocalFile(QStringLiteral("/media/me/Stick"));
        v.availableCapacity = 2'000'000'000;
    }
    v.deviceIdentifier = QStringLiteral("sdb1");
    v.totalCapacity = 8'000'000'000;
    return v;
}

MountedVolumeInfo share()
{
    MountedVolumeInfo v;
    v.id = QStringLiteral("/net/share");
    v.name = QStringLiteral("Share");
    v.mountURL = QUrl::fromLocalFile(QStringLiteral("/net/share"));
    v.isNetwork = true;
    v.serverHost = QStringLiteral("files.example.org");
    return v;
}

MountedVolumeInfo image(bool mounted, bool readOnly = false)
{
    MountedVolumeInfo v;
    v.id = QStringLiteral("dmg:/home/me/disk.img");
    v.name = QStringLiteral("Disk");
    v.sourceImageURL = QUrl::fromLocalFile(QStringLiteral("/home/me/disk.img"));
    v.sourceImageFileSize = 4096;
    v.isReadOnly = readOnly;
    if (mounted) {
        v.mountURL = QUrl::fromLocalFile(QStringLiteral("/media/me/Disk"));
        v.deviceIdentifier = QStringLiteral("loop0");
        v.wholeDiskIdentifier = QStringLiteral("loop0");
        v.totalCapacity = 1'000'000;
        v.availableCapacity = 50'000;
    }
    return v;
}

QString freeText(qint64 bytes) { return Formatting::byteCount(bytes) + QStringLiteral(" free"); }
QString ofText(qint64 bytes) { return QStringLiteral("of ") + Formatting::byteCount(bytes); }

class VolumeCardViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&root, store.get());
        quaymark::testing::forceReduceMotion(true); // changes land at once
    }
    void TearDown() override { quaymark::testing::forceReduceMotion(std::nullopt); }

    VolumeCardEnvironment environment()
    {
        VolumeCardEnvironment env;
        env.mountingVolumeIDs = [this] { return mounting; };
        env.panelCardWidth = [this] { return panelCardWidth; };
        env.observe = [this](QObject* context, std::function<void()> changed) {
            QObject::connect(&marks, &QObject::objectNameChanged, context, std::move(changed));
        };
        env.open = [this](const MountedVolumeInfo& v) { calls << "open " + v.id; };
        env.mount = [this](const MountedVolumeInfo& v) { calls << "mount " + v.id; };
        env.eject = [this](const MountedVolumeInfo& v) { calls << "eject " + v.id; };
        env.ejectAndDelete = [this](const MountedVolumeInfo& v) { calls << "ejectAndDelete " + v.id; };
        env.reveal = [this](const QUrl& url) { calls << "reveal " + url.toLocalFile(); };
        return env;
    }

    VolumeCardView* make(const MountedVolumeInfo& volume, double width = 280, QWidget* hoverTarget = nullptr)
    {
        auto* card = new VolumeCardView(environment(), volume, width, hoverTarget, &root);
        root.resize(600, 200);
        card->move(10, 10);
        root.show();
        card->show();
        return card;
    }

    // The marks changed in the central state: the cards follow.
    void publishMarks(QSet<QString> ids)
    {
        mounting = std::move(ids);
        marks.setObjectName(marks.objectName() + QLatin1Char('x'));
    }

    // A click as the window system delivers it: the window finds the widget under the point.
    static void clickAt(QWidget* card, QPoint point)
    {
        QWidget* window = card->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->mapTo(window, point));
    }

    static void hover(QWidget* card, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)), card->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(card, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(card, &leave);
        }
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    QWidget root;
    QObject marks;
    QSet<QString> mounting;
    double panelCardWidth = 340;
    QStringList calls;
};

TEST_F(VolumeCardViewTest, MeasuresFollowTheMetricsWidthBetween220AndThePanelsCardWidth)
{
    struct Case {
        double width;
        double panelCardWidth;
        double fontSize;
        double metricsWidth, icon, height, spacing, title, detail, button, symbol, reserve, title_padding;
    };
    const Case cases[] = {
        {280, 340, 14, 280, 54.6, 72.6, 12, 14, 11, 24, 10.08, 37.6, 25},
        {200, 340, 14, 220, 48, 66, 12, 14, 11, 24, 10.08, 36, 25},
        {400, 340, 14, 340, 66.3, 84.3, 12, 15, 11, 24, 10.08, 6.4 + 12 + 24, 25},
        {280, 250, 14, 250, 48.75, 66.75, 12, 14, 11, 24, 10.08, 36, 25},
        {280, 340, 9, 280, 54.6, 72.6, 12, 13.16, 10, 24, 10.08, 37.6, (24 + 9 + 4) * 0.5 + 6},
    };
    for (const Case& c : cases) {
        const VolumeCardMetrics m = VolumeCardMetrics::make(c.width, c.fontSize, c.panelCardWidth);
        SCOPED_TRACE(::testing::Message() << c.width << " in " << c.panelCardWidth << " at " << c.fontSize);
        EXPECT_DOUBLE_EQ(m.card.width, c.metricsWidth);
        EXPECT_DOUBLE_EQ(m.width, c.width) << "the frame keeps its width";
        EXPECT_NEAR(m.iconSide(), c.icon, 1e-9);
        EXPECT_NEAR(m.height(), c.height, 1e-9);
        EXPECT_NEAR(VolumeCardView::height(c.width, c.fontSize, c.panelCardWidth), c.height, 1e-9);
        EXPECT_NEAR(m.card.contentSpacing(), c.spacing, 1e-9);
        EXPECT_NEAR(m.titleFontSize(), c.title, 1e-9);
        EXPECT_NEAR(m.detailFontSize(), c.detail, 1e-9);
        EXPECT_NEAR(m.buttonSide(), c.button, 1e-9);
        EXPECT_NEAR(m.buttonSymbolSize(), c.symbol, 1e-9);
        EXPECT_NEAR(m.detailTrailingPadding(false, false), c.reserve, 1e-9);
        EXPECT_NEAR(m.detailTrailingPadding(false, true), c.reserve + 30, 1e-9) << "the trash button and its gap";
        EXPECT_EQ(m.detailTrailingPadding(true, true), 0) << "nothing reserved while mounting";
        EXPECT_NEAR(m.titleTrailingPadding(true), c.title_padding, 1e-9);
        EXPECT_EQ(m.titleTrailingPadding(false), 0);
        EXPECT_NEAR(m.iconPadding(), c.icon * 0.08, 1e-9);
        // The band and its paddings fill the card; the buttons sit in its bottom-trailing corner.
        EXPECT_NEAR(m.iconRect().bottom() + m.card.verticalInset(), m.height(), 1e-9);
        EXPECT_NEAR(m.ejectButtonRect().right(), c.width - m.card.horizontalInset(), 1e-9);
        EXPECT_NEAR(m.ejectButtonRect().bottom(), m.height() - m.card.verticalInset(), 1e-9);
        EXPECT_NEAR(m.ejectButtonRect().left() - m.trashButtonRect().right(), 6, 1e-9);
    }
    EXPECT_NEAR(VolumeCardMetrics::make(280, 14).iconPadding(), 4.368, 1e-9);
}

TEST_F(VolumeCardViewTest, EachStateShowsItsDetailButtonsAndColours)
{
    struct Case {
        const char* name;
        MountedVolumeInfo volume;
        QSet<QString> mounting;
        bool looksMounted;
        QStringList detail;
        QString help; // empty: no eject button
        double rotation;
    };
    const Case cases[] = {
        {"mounted", stick(), {}, true, {freeText(2000000000), ofText(8000000000)}, "Eject", 0},
        {"mounting", stick(false), {"AB-12"}, true, {"Mounting…"}, "", 180},
        {"mounted while still marked", stick(), {"AB-12"}, true, {freeText(2000000000), ofText(8000000000)}, "Eject", 0},
        {"ejected", stick(false), {}, false, {"Ejected · Click to Mount"}, "Mount", 180},
        {"network", share(), {}, true, {"files.example.org"}, "Disconnect", 0},
        {"disk image", image(true), {}, true, {freeText(50000), ofText(1000000)}, "Eject", 0},
        {"read-only disk image", image(true, true), {}, true, {Formatting::byteCount(4096)}, "Eject", 0},
        {"ejected disk image", image(false), {}, false, {"Ejected · Click to Mount"}, "Mount", 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mounting = c.mounting;
        VolumeCardView* card = make(c.volume);
        EXPECT_EQ(card->looksMounted(), c.looksMounted);
        EXPECT_EQ(card->isMounting(), QString(c.name) == "mounting");
        EXPECT_EQ(card->titleView()->title(), c.volume.name);
        EXPECT_EQ(card->titleView()->effectiveColor(), (c.looksMounted ? QuaymarkThemeColors::playerPrimaryText()
                                                                       : QuaymarkThemeColors::panelSecondaryText())
                                                          .resolve());
        EXPECT_EQ(card->detailTexts(), c.detail);
        EXPECT_EQ(card->ejectButton()->isVisible(), !c.help.isEmpty());
        if (!c.help.isEmpty()) {
            EXPECT_EQ(card->actionHelp(), c.help);
            EXPECT_EQ(card->ejectButton()->accessibleName(), c.help);
        }
        EXPECT_EQ(card->ejectSymbolRotation(), c.rotation);
        EXPECT_FALSE(card->trashButton()->isVisible()) << "only while hovered";
        EXPECT_EQ(card->size(), QSize(280, 73));
        // The icon: full colour, or grey and faint while ejected.
        const QImage icon = card->renderedIcon();
        int strongest = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                strongest = std::max(strongest, qAlpha(icon.pixel(x, y)));
        EXPECT_GT(strongest, 0) << "the drive symbol stands in for a missing icon";
        delete card;
    }
}

TEST_F(VolumeCardViewTest, ALowFreeSpaceIsRedAndAGivenIconIsShownGreyOnceEjected)
{
    MountedVolumeInfo low = stick();
    low.availableCapacity = 100'000'000;
    VolumeCardView* card = make(low);
    EXPECT_EQ(card->detailPrimaryView()->effectiveColor(), QuaymarkThemeColor::srgb(255, 59, 48, 0.62).resolve());
    EXPECT_EQ(card->detailSecondaryView()->effectiveColor(), QuaymarkThemeColors::panelSecondaryText().opacity(0.55).resolve());
    // The free space keeps its width, the total starts 4 points after it.
    EXPECT_NEAR(card->detailSecondaryView()->geometry().left() - card->detailPrimaryView()->geometry().right() - 1, 4, 1);

    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    MountedVolumeInfo withIcon = stick();
    withIcon.icon = QIcon(QPixmap::fromImage(red));
    card->setVolume(withIcon);
    const QImage shown = card->renderedIcon();
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    EXPECT_EQ(QColor(shown.pixel(middle)), QColor(255, 0, 0));
    withIcon.mountURL.reset();
    card->setVolume(withIcon);
    const QColor grey = QColor::fromRgba(card->renderedIcon().pixel(middle));
    EXPECT_EQ(grey.alpha(), 102);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
}

TEST_F(VolumeCardViewTest, RealClicksReachTheEnvironment)
{
    struct Case {
        const char* name;
        MountedVolumeInfo volume;
        QSet<QString> mounting;
        QString cardClick;  // empty: nothing
        QString ejectClick; // empty: nothing
    };
    const Case cases[] = {
        {"mounted", stick(), {}, "open AB-12", "eject AB-12"},
        {"ejected", stick(false), {}, "mount AB-12", "mount AB-12"},
        {"mounting", stick(false), {"AB-12"}, "", ""},
        {"network", share(), {}, "open /net/share", "eject /net/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mounting = c.mounting;
        VolumeCardView* card = make(c.volume);
        calls.clear();
        clickAt(card, card->titleView()->geometry().center()); // the text lets it through
        EXPECT_EQ(calls, c.cardClick.isEmpty() ? QStringList{} : QStringList{c.cardClick});
        calls.clear();
        clickAt(card, card->metrics().iconRect().center().toPoint());
        EXPECT_EQ(calls, c.cardClick.isEmpty() ? QStringList{} : QStringList{c.cardClick});
        calls.clear();
        clickAt(card, card->metrics().ejectButtonRect().center().toPoint());
        EXPECT_EQ(calls, c.ejectClick.isEmpty() ? QStringList{} : QStringList{c.ejectClick});
        calls.clear();
        // Outside the rounded corner nothing is hit.
        clickAt(card, QPoint(1, 1));
        EXPECT_TRUE(calls.isEmpty());
        delete card;
    }
}

TEST_F(VolumeCardViewTest, HoveringADiskImageOffersEjectAndDeleteAndWidensTheDetailRoom)
{
    for (const bool isImage : {true, false}) {
        SCOPED_TRACE(isImage ? "disk image" : "stick");
        VolumeCardView* card = make(isImage ? image(true) : stick());
        const int before = card->detailSecondaryView()->geometry().right();
        hover(card, true);
        EXPECT_TRUE(card->isHovered());
        EXPECT_EQ(card->trashButton()->isVisible(), isImage);
        EXPECT_EQ(card->hoverTint(), 1) << "without motion the tint lands at once";
        const int after = card->detailSecondaryView()->geometry().right();
        EXPECT_NEAR(before - after, isImage ? 30 : 0, 1) << "in the same render";
        calls.clear();
        clickAt(card, card->metrics().trashButtonRect().center().toPoint());
        EXPECT_EQ(calls, isImage ? QStringList{"ejectAndDelete dmg:/home/me/disk.img"} : QStringList{"open AB-12"});
        hover(card, false);
        EXPECT_FALSE(card->trashButton()->isVisible());
        EXPECT_EQ(card->hoverTint(), 0);
        delete card;
    }
}

TEST_F(VolumeCardViewTest, TheTrashButtonFadesWithMotionAndTakesNoClickWhileLeaving)
{
    quaymark::testing::forceReduceMotion(false);
    VolumeCardView* card = make(image(true));
    hover(card, true);
    EXPECT_TRUE(card->trashButton()->isVisible());
    EXPECT_LT(card->trashButton()->contentOpacity(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->trashButton()->contentOpacity() == 1; }, 10000));
    hover(card, false);
    EXPECT_TRUE(card->trashButton()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "gone for clicks at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card->trashButton()->isVisible(); }, 10000));
    EXPECT_EQ(card->hoverTint(), 0);
}

TEST_F(VolumeCardViewTest, TheCardFollowsTheMarksTheCentralStatePublishes)
{
    VolumeCardView* card = make(stick(false));
    EXPECT_EQ(card->detailTexts(), QStringList{"Ejected · Click to Mount"});
    publishMarks({"AB-12"});
    EXPECT_EQ(card->detailTexts(), QStringList{"Mounting…"});
    EXPECT_FALSE(card->ejectButton()->isVisible());
    publishMarks({});
    EXPECT_EQ(card->detailTexts(), QStringList{"Ejected · Click to Mount"});
    // The list is the central state's: the card shows what it is given.
    card->setVolume(stick());
    EXPECT_EQ(card->detailTexts(), (QStringList{freeText(2000000000), ofText(8000000000)}));
    // A new panel font size gives new fonts.
    FadingSingleLineTitle* before = card->titleView();
    QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSize.setOwner(card);
    fontSize.setValue(9);
    EXPECT_NEAR(card->metrics().titleFontSize(), 13.16, 1e-9);
    EXPECT_NE(card->titleView(), before) << "a title view in the new font";
    EXPECT_EQ(card->titleView()->title(), "Stick");
    EXPECT_TRUE(card->titleView()->isVisible());
    // A new width from the container: the frame takes it, the metrics stop at the panel's cards.
    card->setCardWidth(400);
    EXPECT_EQ(card->width(), 400);
    EXPECT_DOUBLE_EQ(card->metrics().card.width, 340);
    EXPECT_EQ(card->ejectButton()->geometry().right() + 1, 386) << "13.6 points (the 340-point inset) from the trailing edge";
    EXPECT_TRUE(card->titleView()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(VolumeCardViewTest, TheMenuRevealsTheImageFileElseTheMountPoint)
{
    struct Case {
        const char* name;
        MountedVolumeInfo volume;
        QString revealed; // empty: no item
    };
    MountedVolumeInfo nowhere = stick(false);
    const Case cases[] = {
        {"mounted image", image(true), "/home/me/disk.img"},
        {"ejected image", image(false), "/home/me/disk.img"},
        {"mounted stick", stick(), "/media/me/Stick"},
        {"ejected stick", nowhere, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeCardView* card = make(c.volume);
        const ActionMenu menu = card->contextMenu();
        ASSERT_EQ(menu.items.size(), c.revealed.isEmpty() ? 0 : 1);
        if (!c.revealed.isEmpty()) {
            EXPECT_EQ(menu.items[0].title, "Show in Finder");
            calls.clear();
            menu.items[0].run();
            EXPECT_EQ(calls, QStringList{"reveal " + c.revealed});
        }
        delete card;
    }
}

TEST_F(VolumeCardViewTest, TheStackMarkHoldsTheHoverTargetAndSwallowsItsClicks)
{
    auto* target = new QWidget;
    VolumeCardView* card = make(stick(), 280, target);
    ASSERT_NE(card->stackMark(), nullptr);
    EXPECT_EQ(target->parentWidget(), card->stackMark());
    EXPECT_EQ(card->stackMark()->accessibleName(), "Volumes");
    const QRect mark = card->stackMark()->geometry();
    EXPECT_EQ(mark.right() + 1, 280 - 12);
    EXPECT_EQ(mark.top(), 9);
    EXPECT_EQ(mark.width(), 24);
    EXPECT_EQ(target->geometry(), card->stackMark()->rect());
    EXPECT_EQ(card->titleView()->width(), int(std::lround(card->metrics().textColumn().width() - 25)));
    calls.clear();
    clickAt(card, card->stackMark()->geometry().center());
    EXPECT_TRUE(calls.isEmpty()) << "a click on the mark is not one on the card";
    VolumeCardView* drawerCard = make(stick());
    EXPECT_EQ(drawerCard->stackMark(), nullptr);
    EXPECT_EQ(drawerCard->titleView()->width(), int(std::lround(drawerCard->metrics().textColumn().width())));
}

} // namespace volume_card_tests
} // namespace quaymark
