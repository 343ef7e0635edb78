// Tiles and category headers of the settings drawer dragged through their item drag layers into
// the drawer's reorder zone on an icon drag controller: a tile moved over a neighbour and dropped,
// a category moved over another, a drag let go away from the drawer, and a drag in the recently
// used group that shakes instead.
#include "Views/SettingsDrawer/SettingsDrawerDragReorder.hpp"

#include "Foundation/Scheduler.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <QPointer>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

// What the pointer reaches over a widget: its item drag layer when it carries one.
QWidget* layerOf(QWidget* widget)
{
    auto* host = widget->findChild<NativeItemDragHostView*>(QString(), Qt::FindDirectChildrenOnly);
    return host ? static_cast<QWidget*>(host) : widget;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A pointer event at a screen point, delivered where the drag's tracking sees it.
void sendGlobalMouse(QWidget* window, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Two category groups and the recently used group, each a header over its tiles.
class SettingsDrawerDragFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
        window.setGeometry(300, 100, 200, 600);
        auto* column = new QVBoxLayout(&window);
        const auto addGroup = [&](const QString& groupID, const QStringList& tiles) {
            auto* group = new QWidget;
            auto* layout = new QVBoxLayout(group);
            auto* header = new QPushButton(groupID);
            layout->addWidget(header);
            headers.insert(groupID, header);
            for (const QString& id : tiles) {
                auto* tile = new QPushButton(id);
                tile->setFixedSize(110, 40);
                QObject::connect(tile, &QPushButton::clicked, tile, [this, id] { clicked.append(id); });
                layout->addWidget(tile);
                this->tiles.insert(groupID + "/" + id, tile);
            }
            column->addWidget(group);
            groups.insert(groupID, group);
        };
        addGroup("recent-used", {"sound"});
        addGroup("common-actions", {"lock-screen-action", "sleep"});
        addGroup("hardware-devices", {"battery", "sound", "storage"});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The drags on the test's clock, without motion: a drop lands or flies back at once.
        IconDragEnvironment icons;
        icons.scheduler = &scheduler;
        icons.motionAllowed = [] { return false; };
        iconDrags = std::make_unique<IconDragController>(std::move(icons));
        reorder = std::make_unique<SettingsDrawerDragReorder>(
            [this] {
                return SettingsDrawerReorder::Layout{saved, SettingsDrawerCatalog::items(), SettingsDrawerCatalog::items()};
            },
            [this](const SettingsDrawerSavedLayout& layout) {
                saved = layout;
                ++writes;
            },
            scheduler);
        scheduler.manualClock().advance(1000ms);
        reorder->setIconDragController(iconDrags.get());
        reorder->setPointerHolder(&window);
        install();
        QObject::connect(reorder.get(), &SettingsDrawerDragReorder::previewChanged, [this] { ++previews; });
        QObject::connect(reorder.get(), &SettingsDrawerDragReorder::dragFinished, [this] { ++finished; });
    }
    void TearDown() override
    {
        iconDrags->cancelImmediately();
        reorder.reset();
        iconDrags.reset();
        IconDragController::setDragging(false);
        ReorderSwapGate::lastSwapMouse.reset();
    }

    void install()
    {
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            reorder->installGroup(it.value(), it.key());
            reorder->installGroupHeader(headers.value(it.key()), it.key(), [] { return new QWidget; });
        }
        for (auto it = tiles.begin(); it != tiles.end(); ++it) {
            const QStringList parts = it.key().split('/');
            QPushButton* button = it.value();
            reorder->installTile(
                button, parts[1], parts[0], [button] { button->click(); }, [] { return new QWidget; });
        }
    }

    QWidget* tile(const QString& group, const QString& id) const { return tiles.value(group + "/" + id); }

    // Presses a widget's drag layer and pulls it 5 points: the drag starts.
    void startDrag(QWidget* widget)
    {
        QWidget* layer = layerOf(widget);
        ASSERT_NE(layer, widget) << "the widget carries the item drag layer";
        sendMouse(layer, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(layer, QEvent::MouseMove, {6, 5}, Qt::NoButton, Qt::LeftButton); // below the threshold
        EXPECT_FALSE(reorder->isDragging());
        sendMouse(layer, QEvent::MouseMove, {5, 10}, Qt::NoButton, Qt::LeftButton);
    }
    // The pointer moves over a widget, the swap guard's time and distance passed.
    void moveOver(QWidget* target)
    {
        scheduler.manualClock().advance(1s);
        sendGlobalMouse(&window, QEvent::MouseMove, centreOf(target), Qt::NoButton, Qt::LeftButton);
    }
    void releaseAt(QPoint global) { sendGlobalMouse(&window, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton); }

    QWidget window;
    QHash<QString, QWidget*> groups;
    QHash<QString, QWidget*> headers;
    QHash<QString, QPushButton*> tiles;
    QStringList clicked;
    ManualScheduler scheduler;
    SettingsDrawerSavedLayout saved;
    int writes = 0;
    int previews = 0;
    int finished = 0;
    std::unique_ptr<IconDragController> iconDrags;
    std::unique_ptr<SettingsDrawerDragReorder> reorder;
};

TEST_F(SettingsDrawerDragFixture, ATileDraggedOverItsNeighbourAndDroppedIsSavedThere)
{
    ASSERT_NO_FATAL_FAILURE(startDrag(tile("hardware-devices", "battery")));
    ASSERT_TRUE(reorder->isDragging());
    ASSERT_TRUE(iconDrags->session.has_value()) << "the drag runs on the icon drag controller";
    EXPECT_EQ(iconDrags->session->item.kind, IconDragItem::Kind::reorder);
    ASSERT_NE(iconDrags->window(), nullptr);
    EXPECT_TRUE(iconDrags->window()->isVisible()) << "the tile's image floats";
    EXPECT_EQ(reorder->reorder().draggedItemID(), QString("battery"));
    EXPECT_EQ(QWidget::mouseGrabber(), &window) << "the drawer holds the pointer while the drag runs";

    moveOver(tile("hardware-devices", "sound"));
    ASSERT_TRUE(reorder->reorder().draftItemIDs("hardware-devices"));
    EXPECT_EQ(reorder->reorder().draftItemIDs("hardware-devices")->mid(0, 2), (QStringList{"sound", "battery"}));
    // Hovering the recently used group changes nothing and takes nothing into it.
    moveOver(tile("recent-used", "sound"));
    moveOver(headers.value("recent-used"));
    EXPECT_EQ(reorder->reorder().draftItemIDs("hardware-devices")->mid(0, 2), (QStringList{"sound", "battery"}));
    EXPECT_FALSE(reorder->reorder().draftItemIDs("recent-used"));
    EXPECT_EQ(writes, 0) << "nothing is written before the drop";

    moveOver(tile("hardware-devices", "battery"));
    releaseAt(centreOf(tile("hardware-devices", "battery")));
    scheduler.advance(1s);
    EXPECT_FALSE(reorder->isDragging());
    EXPECT_FALSE(iconDrags->session.has_value());
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemOrderByCategory.value("hardware-devices").mid(0, 3), (QStringList{"sound", "battery", "storage"}));
    EXPECT_TRUE(saved.itemCategoryOverrides.isEmpty());
    EXPECT_FALSE(reorder->reorder().itemReorder()) << "the drag is over";
    EXPECT_FALSE(reorder->reorder().draggedItemID());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "and lets it go with the drag";
    EXPECT_GE(previews, 2);
    EXPECT_TRUE(clicked.isEmpty()) << "the release after a drag is no click";
    EXPECT_FALSE(static_cast<NativeItemDragHostView*>(layerOf(tile("hardware-devices", "battery")))->isPressed());

    // A plain click still clicks, through the layer.
    QWidget* storage = layerOf(tile("hardware-devices", "storage"));
    sendMouse(storage, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(storage, QEvent::MouseMove, {7, 5}, Qt::NoButton, Qt::LeftButton);
    sendMouse(storage, QEvent::MouseButtonRelease, {7, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked, QStringList{"storage"});
    EXPECT_FALSE(reorder->isDragging());
}

TEST_F(SettingsDrawerDragFixture, ATileReachedTooSoonAfterASwapMakesRoomOnceTheGuardEndsAndTheDropSavesThatOrder)
{
    ASSERT_NO_FATAL_FAILURE(startDrag(tile("hardware-devices", "battery")));
    moveOver(tile("hardware-devices", "sound"));
    const auto draft = [this] { return reorder->reorder().draftItemIDs("hardware-devices").value_or(QStringList()).mid(0, 3); };
    ASSERT_EQ(draft(), (QStringList{"sound", "battery", "storage"})) << "the first swap";

    // On over the next tile at the same moment: the guard holds that swap back for now.
    const QPoint resting = centreOf(tile("hardware-devices", "storage"));
    sendGlobalMouse(&window, QEvent::MouseMove, resting, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(draft(), (QStringList{"sound", "battery", "storage"}));
    scheduler.advance(SettingsDrawerReorder::Session::swapGuard - 1ms);
    EXPECT_EQ(draft(), (QStringList{"sound", "battery", "storage"}));

    // The pointer rests there, no further motion: the tile makes room once the guard ends.
    const int before = previews;
    scheduler.advance(1ms);
    EXPECT_EQ(draft(), (QStringList{"sound", "storage", "battery"}));
    EXPECT_GT(previews, before) << "the drawer lays its tiles out anew";

    releaseAt(resting);
    scheduler.advance(1s);
    EXPECT_FALSE(reorder->isDragging());
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemOrderByCategory.value("hardware-devices").mid(0, 3), (QStringList{"sound", "storage", "battery"}));
}

TEST_F(SettingsDrawerDragFixture, ATileRemadeWhileItsDragRunsStillDropsAndIsSaved)
{
    // The drawer rebuilds its groups as the preview changes: the tile that started the drag goes
    // while the drag runs, and the drag must outlive it and still end once.
    QPointer<QPushButton> source = tiles.value("hardware-devices/battery");
    ASSERT_NO_FATAL_FAILURE(startDrag(source));
    ASSERT_TRUE(reorder->isDragging());
    delete source.data();
    tiles.remove("hardware-devices/battery");
    EXPECT_TRUE(reorder->isDragging()) << "the drag outlives its tile";
    EXPECT_EQ(QWidget::mouseGrabber(), &window) << "the rest of the press still reaches the drag";

    moveOver(tile("hardware-devices", "sound"));
    releaseAt(centreOf(tile("hardware-devices", "sound")));
    scheduler.advance(1s);
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemOrderByCategory.value("hardware-devices").mid(0, 2), (QStringList{"sound", "battery"}));
    EXPECT_FALSE(reorder->reorder().itemReorder()) << "the drag is over";
    EXPECT_EQ(finished, 1) << "its end ran once without the tile";
}

TEST_F(SettingsDrawerDragFixture, ATileDroppedOnAnotherHeaderMovesThereAndADragLetGoElsewhereWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startDrag(tile("hardware-devices", "storage")));
    moveOver(headers.value("common-actions"));
    releaseAt(centreOf(headers.value("common-actions")));
    scheduler.advance(1s);
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemCategoryOverrides.value("storage"), "common-actions");
    EXPECT_EQ(saved.itemOrderByCategory.value("common-actions").back(), "storage");

    ASSERT_NO_FATAL_FAILURE(startDrag(tile("common-actions", "sleep")));
    moveOver(headers.value("hardware-devices"));
    ASSERT_TRUE(reorder->reorder().draftItemIDs("hardware-devices"));
    EXPECT_EQ(reorder->reorder().draftItemIDs("hardware-devices")->back(), "sleep");
    // Let go away from the drawer's window: the image flies back.
    releaseAt(window.frameGeometry().topRight() + QPoint(300, 20));
    scheduler.advance(1s);
    EXPECT_FALSE(reorder->isDragging());
    EXPECT_EQ(writes, 1) << "flown back: nothing written";
    EXPECT_FALSE(reorder->reorder().itemReorder());

    // A toolkit drag of a tile's payload is not taken: the drags are the icon drag controller's.
    QMimeData foreign;
    foreign.setData(SettingsDrawerDragReorder::itemMimeType, "sleep");
    QDragEnterEvent enter(QPoint(4, 4), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(layerOf(tile("common-actions", "sleep")), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // While searching nothing drags: the layers go and a press is the tile's own click.
    reorder->setEnabled(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* sleep = tile("common-actions", "sleep");
    EXPECT_EQ(layerOf(sleep), sleep);
    sendMouse(sleep, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(sleep, QEvent::MouseMove, {5, 30}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(reorder->isDragging());
    EXPECT_FALSE(iconDrags->session.has_value());
    sendMouse(sleep, QEvent::MouseButtonRelease, {5, 30}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(reorder->installTile(sleep, "sleep", "common-actions", {}, {}), nullptr);
    EXPECT_TRUE(reorder->zone().registeredIDs().isEmpty()) << "no targets while searching";
}

TEST_F(SettingsDrawerDragFixture, ACategoryHeaderDraggedOverAnotherGroupMovesTheCategory)
{
    ASSERT_NO_FATAL_FAILURE(startDrag(headers.value("hardware-devices")));
    ASSERT_TRUE(reorder->isDragging());
    EXPECT_EQ(reorder->reorder().draggedCategoryID(), QString("hardware-devices"));
    EXPECT_FALSE(reorder->reorder().draggedItemID());
    moveOver(groups.value("recent-used"));
    EXPECT_EQ(reorder->reorder().categoryOrder(saved).indexOf("hardware-devices"), 3) << "not into recent use";
    moveOver(tile("common-actions", "sleep"));
    EXPECT_EQ(reorder->reorder().categoryOrder(saved).front(), "hardware-devices");
    EXPECT_EQ(writes, 0);
    releaseAt(centreOf(tile("common-actions", "sleep")));
    scheduler.advance(1s);
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.categoryOrder.mid(0, 2), (QStringList{"hardware-devices", "common-actions"}));
    EXPECT_FALSE(reorder->reorder().categoryReorder());
    EXPECT_FALSE(reorder->reorder().draggedCategoryID());
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(SettingsDrawerDragFixture, ADragThatIsCancelledEndsAtOnceAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startDrag(tile("hardware-devices", "battery")));
    moveOver(tile("hardware-devices", "sound"));
    ASSERT_TRUE(reorder->isDragging());
    // The search typed or the drawer closed.
    reorder->cancel();
    EXPECT_FALSE(reorder->isDragging());
    EXPECT_FALSE(iconDrags->session.has_value());
    EXPECT_FALSE(IconDragController::isDragging());
    EXPECT_FALSE(reorder->reorder().itemReorder());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(static_cast<NativeItemDragHostView*>(layerOf(tile("hardware-devices", "battery")))->isPressed());
    releaseAt(centreOf(tile("hardware-devices", "sound")));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(SettingsDrawerDragFixture, ADragInTheRecentlyUsedGroupShakesOncePerGesture)
{
    QStringList refused;
    QHash<QString, QList<double>> offsets;
    QObject::connect(reorder.get(), &SettingsDrawerDragReorder::dragRefused, [&](const QString& id) { refused.append(id); });
    QObject::connect(reorder.get(), &SettingsDrawerDragReorder::shakeOffset,
                     [&](const QString& id, double offset) { offsets[id].append(offset); });

    QWidget* recent = layerOf(tile("recent-used", "sound"));
    ASSERT_NE(recent, tile("recent-used", "sound"));
    sendMouse(recent, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    for (int y = 10; y < 60; y += 10)
        sendMouse(recent, QEvent::MouseMove, {5, y}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(reorder->isDragging());
    sendMouse(recent, QEvent::MouseButtonRelease, {5, 60}, Qt::LeftButton, Qt::NoButton);
    scheduler.advance(Duration(1000));
    EXPECT_EQ(refused, QStringList{"sound"});
    ASSERT_FALSE(offsets.value("sound").isEmpty());
    EXPECT_GT(*std::max_element(offsets["sound"].cbegin(), offsets["sound"].cend()), 1) << "it moved";
    EXPECT_DOUBLE_EQ(offsets["sound"].last(), 0) << "and came to rest";
    EXPECT_TRUE(clicked.isEmpty());

    ASSERT_NO_FATAL_FAILURE(startDrag(headers.value("recent-used")));
    sendMouse(layerOf(headers.value("recent-used")), QEvent::MouseButtonRelease, {5, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(refused, (QStringList{"sound", "recent-used"}));
    EXPECT_FALSE(iconDrags->session.has_value()) << "no drag starts in the group";
    EXPECT_EQ(reorder->reorder().automaticGroupShake(), 2);
    EXPECT_FALSE(reorder->reorder().isRefusingAutomaticGroupDrag()) << "the gesture ended with the release";
    EXPECT_EQ(writes, 0);

    // A click in the group is still the tile's.
    sendMouse(recent, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(recent, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked, QStringList{"sound"});
}

TEST(SettingsDrawerReorderTargetKey, ATargetComesBackFromItsKey)
{
    const SettingsReorderTarget targets[] = {
        SettingsReorderTarget::group("hardware-devices"),
        SettingsReorderTarget::group("recent-used"),
        SettingsReorderTarget::item("only-switch-mute", "common-actions"),
        SettingsReorderTarget::item("sound", "recent-used"),
    };
    QSet<QString> keys;
    for (const SettingsReorderTarget& target : targets) {
        const QString key = SettingsDrawerDragReorder::targetKey(target);
        keys.insert(key);
        EXPECT_EQ(SettingsDrawerDragReorder::targetOfKey(key), target) << key.toStdString();
    }
    EXPECT_EQ(keys.size(), qsizetype(std::size(targets))) << "every target has a key of its own";
    for (const char* bad : {"", "group", "item|only-a-group", "tile|a|b"})
        EXPECT_FALSE(SettingsDrawerDragReorder::targetOfKey(QString::fromLatin1(bad))) << bad;
}

TEST(SettingsDrawerDragPayload, ATileDragCarriesItsIDUnderItsOwnType)
{
    std::unique_ptr<QMimeData> data(SettingsDrawerDragReorder::mimeData("sound", SettingsDrawerDragReorder::itemMimeType));
    EXPECT_EQ(data->data(QString::fromLatin1(SettingsDrawerDragReorder::itemMimeType)), QByteArray("sound"));
    EXPECT_FALSE(data->hasFormat(QString::fromLatin1(SettingsDrawerDragReorder::categoryMimeType)));
}

} // namespace
} // namespace quaymark
