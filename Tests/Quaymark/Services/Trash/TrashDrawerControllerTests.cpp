// The Trash drawer's sizes and frame on simulated screens, and what opening and closing ask of its
// model, with a panel on the simulated desktop and a manual clock.
#include "Quaymark/App/Panel/PanelFixture.hpp"

#include "Services/Trash/TrashDrawerController.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Layout = TrashDrawerController::Layout;
using Load = TrashDrawerLoadState;

class RecordingTrashContent final : public TrashDrawerContent {
public:
    Load state = Load::loading;
    qsizetype count = 0;
    bool preview = false;
    bool card = false;
    bool busy = false;
    bool confirming = false;
    bool visible = false;
    std::optional<QUrl> link;
    QStringList calls;

    Load loadState() const override { return state; }
    qsizetype itemCount() const override { return count; }
    bool showsPreview() const override { return preview && !card; }
    bool showsFinderPermission() const override { return card; }
    bool isBusy() const override { return busy; }
    bool hasConfirmation() const override { return confirming; }
    void setVisible(bool v) override
    {
        visible = v;
        calls.append(v ? "visible" : "hidden");
    }
    void prepareForFirstShow() override { calls.append("prepare"); }
    void pause() override
    {
        visible = false;
        confirming = false;
        calls.append("pause");
    }
    void refresh() override { calls.append(visible ? "refresh" : "refresh (ignored)"); }
    void showTrashList() override
    {
        card = false;
        calls.append("list");
    }
    void showFinderPermissionCard(std::optional<QUrl> l) override
    {
        link = std::move(l);
        card = true;
        calls.append("card");
        if (contentDidChange)
            contentDidChange();
    }
};

TEST(TrashDrawerFrame, WidthIsTheRoomAtMostTheLayoutsWidth)
{
    EXPECT_EQ(TrashDrawerController::width(900, false), 300);
    EXPECT_EQ(TrashDrawerController::width(900, true), 611);
    EXPECT_EQ(TrashDrawerController::width(450, true), 450) << "the room available";
    EXPECT_EQ(TrashDrawerController::width(250, false), 250);
}

TEST(TrashDrawerFrame, HeightAndTopFollowTheLayoutThePanelAndTheScreen)
{
    // AppKit coordinates: y grows upwards, the panel's top is y + height.
    const QRectF laptop{0, 0, 1440, 875};
    const QRectF tall{0, 0, 1920, 1200};
    const QRectF proposed{372, 123, 611, 456};
    struct Case {
        const char* name;
        Layout layout;
        QRectF visible;
        QRectF panel;
        double height;
        double y;
    };
    const Case cases[] = {
        {"permission card", {true, Load::ready, false, 40}, laptop, {10, 100, 360, 700}, 360, 440},
        {"unreadable Trash", {false, Load::unavailable, false, 0}, laptop, {10, 100, 360, 700}, 360, 440},
        {"loading without preview", {false, Load::loading, false, 0}, laptop, {10, 100, 360, 700}, 420, 380},
        {"empty list", {false, Load::ready, false, 0}, laptop, {10, 100, 360, 700}, 420, 380},
        {"short panel: the list still 420", {false, Load::ready, false, 0}, laptop, {10, 500, 360, 300}, 420, 380},
        {"preview at least 620", {false, Load::ready, true, 3}, laptop, {10, 100, 360, 700}, 620, 180},
        {"preview grows with rows", {false, Load::ready, true, 20}, laptop, {10, 50, 360, 800}, 735, 115},
        {"preview never above the panel", {false, Load::ready, true, 200}, laptop, {10, 100, 360, 700}, 700, 100},
        {"preview under a short panel", {false, Load::ready, true, 3}, laptop, {10, 500, 360, 300}, 300, 500},
        {"preview loading from the count", {false, Load::loading, true, 0}, tall, {10, 100, 360, 1000}, 620, 480},
        {"screen less 16 at most", {false, Load::ready, false, 0}, {0, 0, 1440, 400}, {10, 0, 360, 800}, 384, 8},
        {"kept 8 above the bottom", {false, Load::ready, false, 0}, laptop, {10, 4, 360, 400}, 420, 8},
        {"kept 8 below the top", {false, Load::ready, false, 0}, laptop, {10, 500, 360, 900}, 420, 447},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF frame = TrashDrawerController::frame(proposed, c.visible, c.panel, c.layout);
        EXPECT_EQ(frame.x(), proposed.x());
        EXPECT_EQ(frame.width(), proposed.width());
        EXPECT_DOUBLE_EQ(frame.height(), c.height);
        EXPECT_DOUBLE_EQ(frame.y(), c.y);
    }
}

class TrashDrawerControllerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        trash = std::make_unique<TrashDrawerController>(environment);
        trash->drawer().animationsAllowed = [] { return false; };
        trash->setContent(&content, [] { return new QWidget; });
        trash->closeOtherDrawers = [this] { content.calls.append("close others"); };
        trash->isTrashShown = [this] { return trashShown; };
        trash->isApplicationDragActive = [this] { return dragging; };
    }
    void TearDown() override { trash.reset(); }

    RecordingTrashContent content;
    bool trashShown = true;
    bool dragging = false;
    std::unique_ptr<TrashDrawerController> trash;
};

TEST_F(TrashDrawerControllerTest, ShowClosesTheOthersShowsTheListAndReadsIt)
{
    trash->show();
    EXPECT_TRUE(trash->isVisible());
    EXPECT_EQ(content.calls, (QStringList{"close others", "list", "visible", "prepare", "refresh"}));
}

TEST_F(TrashDrawerControllerTest, TheTrashSettingAndADragKeepItClosed)
{
    trashShown = false;
    trash->show();
    EXPECT_FALSE(trash->isVisible());
    EXPECT_TRUE(content.calls.isEmpty()) << "nothing closes, the model is not touched";

    trash->showFinderPermission(std::nullopt);
    EXPECT_TRUE(trash->isVisible()) << "the card needs no Trash setting";
    EXPECT_TRUE(content.card);
    EXPECT_FALSE(content.link);
    trash->close();

    dragging = true;
    trashShown = true;
    content.calls.clear();
    trash->show();
    trash->showFinderPermission(QUrl::fromLocalFile("/home"));
    EXPECT_FALSE(trash->isVisible());
    EXPECT_TRUE(content.calls.isEmpty());
}

TEST_F(TrashDrawerControllerTest, ThePermissionCardPausesTheModelSoItDoesNotRead)
{
    trash->showFinderPermission(QUrl::fromLocalFile("/home/me/Projects"));
    EXPECT_EQ(content.calls, (QStringList{"close others", "pause", "card"}));
    EXPECT_EQ(content.link, QUrl::fromLocalFile("/home/me/Projects"));
    EXPECT_FALSE(content.visible);
}

TEST_F(TrashDrawerControllerTest, TransitIsProtectedOnlyWhileShownAndConfirmingOrBusy)
{
    const QPointF far{1400, 20};
    content.busy = true;
    content.confirming = true;
    EXPECT_FALSE(trash->protectsDrawerTransit(far)) << "hidden: never";
    trash->show();
    content.confirming = true;
    EXPECT_TRUE(trash->protectsDrawerTransit(far));
    EXPECT_TRUE(trash->drawer().isAutoCloseBlocked());
    content.confirming = false;
    EXPECT_TRUE(trash->protectsDrawerTransit(far)) << "a command runs";
    content.busy = false;
    EXPECT_FALSE(trash->protectsDrawerTransit(far));
    EXPECT_FALSE(trash->drawer().isAutoCloseBlocked());
}

TEST_F(TrashDrawerControllerTest, EveryCloseOfTheShownDrawerPausesTheModel)
{
    int closes = 0;
    notifications.observe(TrashDrawerController::didCloseNotification, &context, [&](const Notification&) { ++closes; });
    trash->show();
    content.calls.clear();
    trash->close();
    EXPECT_FALSE(trash->isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(content.calls, (QStringList{"pause", "pause"})) << "close, then its notification";

    // Closed by the hover supervision: the pointer left and nothing holds it.
    trash->show();
    content.calls.clear();
    desktop->movePointer({1400, 20});
    scheduler.advance(seconds(1));
    EXPECT_FALSE(trash->isVisible());
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(content.calls, QStringList{"pause"});
}

TEST_F(TrashDrawerControllerTest, AConfirmationKeepsTheDrawerOpenWhenThePointerLeaves)
{
    trash->show();
    content.confirming = true;
    desktop->movePointer({1400, 20});
    scheduler.advance(seconds(2));
    EXPECT_TRUE(trash->isVisible());
}

} // namespace
} // namespace quaymark::panel_test
