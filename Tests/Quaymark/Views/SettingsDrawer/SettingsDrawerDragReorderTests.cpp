// Tiles and category headers of the settings drawer dragged with toolkit drags: a tile moved over
// a neighbour and dropped, a category moved over another, a drag that is dropped elsewhere, and a
// drag in the recently used group that shakes instead.
#include "Views/SettingsDrawer/SettingsDrawerDragReorder.hpp"

#include "Foundation/Scheduler.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <QPointer>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Presses on a widget and moves far enough to start a drag.
void pressAndDrag(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, {6, 5}, Qt::NoButton, Qt::LeftButton); // below the threshold
    sendMouse(widget, QEvent::MouseMove, {5, 30}, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, {5, 30}, Qt::LeftButton, Qt::NoButton);
}

// Delivers one drag event over `target`; whether it was accepted. As in a real drag, moves and the
// drop reach the widget that took the last enter.
bool sendDrag(QWidget* target, QEvent::Type type, const QMimeData* data, QPoint at = {4, 4})
{
    if (type == QEvent::Drop) {
        QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    }
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    return move.isAccepted();
}

// The pointer enters `target` and moves on it.
bool hover(QWidget* target, const QMimeData* data)
{
    const bool entered = sendDrag(target, QEvent::DragEnter, data);
    sendDrag(target, QEvent::DragMove, data, {6, 6});
    return entered;
}

// The pointer enters `target` and the button is released there.
bool dropOn(QWidget* target, const QMimeData* data)
{
    return sendDrag(target, QEvent::DragEnter, data) && sendDrag(target, QEvent::Drop, data);
}

// Two category groups and the recently used group, each a header over its tiles.
class SettingsDrawerDragFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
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

        reorder = std::make_unique<SettingsDrawerDragReorder>(
            [this] {
                return SettingsDrawerReorder::Layout{saved, SettingsDrawerCatalog::items(), SettingsDrawerCatalog::items()};
            },
            [this](const SettingsDrawerSavedLayout& layout) {
                saved = layout;
                ++writes;
            },
            scheduler);
        reorder->setNow([this] { return now; });
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            reorder->installGroup(it.value(), it.key());
            reorder->installGroupHeader(headers.value(it.key()), it.key());
        }
        for (auto it = tiles.begin(); it != tiles.end(); ++it) {
            const QStringList parts = it.key().split('/');
            reorder->installTile(it.value(), parts[1], parts[0]);
        }
        QObject::connect(reorder.get(), &SettingsDrawerDragReorder::previewChanged, [this] { ++previews; });
    }
    void TearDown() override { ReorderSwapGate::lastSwapMouse.reset(); }

    QWidget* tile(const QString& group, const QString& id) const { return tiles.value(group + "/" + id); }

    QWidget window;
    QHash<QString, QWidget*> groups;
    QHash<QString, QWidget*> headers;
    QHash<QString, QWidget*> tiles;
    QStringList clicked;
    ManualScheduler scheduler;
    std::chrono::milliseconds now = 1000ms;
    SettingsDrawerSavedLayout saved;
    int writes = 0;
    int previews = 0;
    std::unique_ptr<SettingsDrawerDragReorder> reorder;
};

TEST_F(SettingsDrawerDragFixture, ATileDraggedOverItsNeighbourAndDroppedIsSavedThere)
{
    int runs = 0;
    reorder->setDragRunner([&](QDrag& drag) {
        ++runs;
        EXPECT_EQ(SettingsDrawerDragReorder::payloadID(*drag.mimeData(), SettingsDrawerDragReorder::itemMimeType),
                  QString("battery"));
        EXPECT_TRUE(reorder->isDragging());
        EXPECT_TRUE(hover(tile("hardware-devices", "sound"), drag.mimeData()));
        EXPECT_EQ(reorder->reorder().draftItemIDs("hardware-devices")->mid(0, 2), (QStringList{"sound", "battery"}));
        // Hovering the recently used group changes nothing and takes nothing into it.
        hover(tile("recent-used", "sound"), drag.mimeData());
        EXPECT_EQ(reorder->reorder().draftItemIDs("hardware-devices")->mid(0, 2), (QStringList{"sound", "battery"}));
        EXPECT_EQ(writes, 0) << "nothing is written before the drop";
        return dropOn(tile("hardware-devices", "sound"), drag.mimeData()) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    pressAndDrag(tile("hardware-devices", "battery"));
    ASSERT_EQ(runs, 1);
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemOrderByCategory.value("hardware-devices").mid(0, 3), (QStringList{"sound", "battery", "storage"}));
    EXPECT_TRUE(saved.itemCategoryOverrides.isEmpty());
    EXPECT_FALSE(reorder->reorder().itemReorder()) << "the drag is over";
    EXPECT_GE(previews, 2);
    EXPECT_TRUE(clicked.isEmpty()) << "the release after a drag is no click";

    // A plain click still clicks.
    sendMouse(tile("hardware-devices", "storage"), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(tile("hardware-devices", "storage"), QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked, QStringList{"storage"});
}

TEST_F(SettingsDrawerDragFixture, ATileRemadeWhileItsDragRunsStillDropsAndIsSaved)
{
    // The drawer rebuilds its groups at every preview step: the tile that started the drag goes
    // while the drag runs, and the drag must outlive it.
    QPointer<QWidget> source = tile("hardware-devices", "battery");
    bool dragOutlivedItsTile = false;
    reorder->setDragRunner([&](QDrag& drag) {
        const QPointer<QDrag> alive(&drag);
        delete source.data();
        dragOutlivedItsTile = !alive.isNull();
        if (!alive)
            return Qt::IgnoreAction;
        return dropOn(tile("hardware-devices", "sound"), drag.mimeData()) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    sendMouse(source, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(source, QEvent::MouseMove, {5, 30}, Qt::NoButton, Qt::LeftButton);
    if (source)
        sendMouse(source, QEvent::MouseButtonRelease, {5, 30}, Qt::LeftButton, Qt::NoButton);
    tiles.remove("hardware-devices/battery");
    EXPECT_TRUE(dragOutlivedItsTile);
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemOrderByCategory.value("hardware-devices").mid(0, 2), (QStringList{"sound", "battery"}));
    EXPECT_FALSE(reorder->reorder().itemReorder()) << "the drag is over";
}

TEST_F(SettingsDrawerDragFixture, ATileDroppedOnAnotherHeaderMovesThereAndADragDroppedElsewhereWritesNothing)
{
    reorder->setDragRunner([&](QDrag& drag) {
        hover(headers.value("common-actions"), drag.mimeData());
        return dropOn(headers.value("common-actions"), drag.mimeData()) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    pressAndDrag(tile("hardware-devices", "storage"));
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.itemCategoryOverrides.value("storage"), "common-actions");
    EXPECT_EQ(saved.itemOrderByCategory.value("common-actions").back(), "storage");

    QStringList draftDuringDrag;
    reorder->setDragRunner([&](QDrag& drag) {
        hover(headers.value("hardware-devices"), drag.mimeData());
        draftDuringDrag = *reorder->reorder().draftItemIDs("hardware-devices");
        return Qt::IgnoreAction; // released outside the drawer
    });
    pressAndDrag(tile("common-actions", "sleep"));
    EXPECT_EQ(draftDuringDrag.back(), "sleep");
    EXPECT_EQ(writes, 1) << "flown back: nothing written";
    EXPECT_FALSE(reorder->reorder().itemReorder());

    // A payload that is not this drag's is not taken.
    QMimeData foreign;
    foreign.setData(SettingsDrawerDragReorder::itemMimeType, "sleep");
    EXPECT_FALSE(sendDrag(tile("common-actions", "sleep"), QEvent::DragEnter, &foreign));

    // While searching nothing drags.
    reorder->setEnabled(false);
    int runs = 0;
    reorder->setDragRunner([&](QDrag&) {
        ++runs;
        return Qt::IgnoreAction;
    });
    pressAndDrag(tile("common-actions", "sleep"));
    EXPECT_EQ(runs, 0);
}

TEST_F(SettingsDrawerDragFixture, ACategoryHeaderDraggedOverAnotherGroupMovesTheCategory)
{
    reorder->setDragRunner([&](QDrag& drag) {
        EXPECT_EQ(SettingsDrawerDragReorder::payloadID(*drag.mimeData(), SettingsDrawerDragReorder::categoryMimeType),
                  QString("hardware-devices"));
        EXPECT_FALSE(drag.mimeData()->hasFormat(SettingsDrawerDragReorder::itemMimeType));
        hover(groups.value("recent-used"), drag.mimeData());
        EXPECT_EQ(reorder->reorder().categoryOrder(saved).indexOf("hardware-devices"), 3) << "not into recent use";
        hover(tile("common-actions", "sleep"), drag.mimeData());
        EXPECT_EQ(reorder->reorder().categoryOrder(saved).front(), "hardware-devices");
        return dropOn(groups.value("common-actions"), drag.mimeData()) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    pressAndDrag(headers.value("hardware-devices"));
    ASSERT_EQ(writes, 1);
    EXPECT_EQ(saved.categoryOrder.mid(0, 2), (QStringList{"hardware-devices", "common-actions"}));
    EXPECT_FALSE(reorder->reorder().categoryReorder());
    EXPECT_FALSE(reorder->reorder().draggedCategoryID());
}

TEST_F(SettingsDrawerDragFixture, ADragInTheRecentlyUsedGroupShakesOncePerGesture)
{
    int runs = 0;
    reorder->setDragRunner([&](QDrag&) {
        ++runs;
        return Qt::IgnoreAction;
    });
    QStringList refused;
    QHash<QString, QList<double>> offsets;
    QObject::connect(reorder.get(), &SettingsDrawerDragReorder::dragRefused, [&](const QString& id) { refused.append(id); });
    QObject::connect(reorder.get(), &SettingsDrawerDragReorder::shakeOffset,
                     [&](const QString& id, double offset) { offsets[id].append(offset); });

    QWidget* recent = tile("recent-used", "sound");
    sendMouse(recent, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    for (int y = 10; y < 60; y += 10)
        sendMouse(recent, QEvent::MouseMove, {5, y}, Qt::NoButton, Qt::LeftButton);
    sendMouse(recent, QEvent::MouseButtonRelease, {5, 60}, Qt::LeftButton, Qt::NoButton);
    scheduler.advance(Duration(1000));
    EXPECT_EQ(refused, QStringList{"sound"});
    ASSERT_FALSE(offsets.value("sound").isEmpty());
    EXPECT_GT(*std::max_element(offsets["sound"].cbegin(), offsets["sound"].cend()), 1) << "it moved";
    EXPECT_DOUBLE_EQ(offsets["sound"].last(), 0) << "and came to rest";
    EXPECT_TRUE(clicked.isEmpty());

    pressAndDrag(headers.value("recent-used"));
    EXPECT_EQ(refused, (QStringList{"sound", "recent-used"}));
    EXPECT_EQ(runs, 0) << "no drag starts in the group";
    EXPECT_EQ(reorder->reorder().automaticGroupShake(), 2);
    EXPECT_EQ(writes, 0);
}

TEST(SettingsDrawerDragPayload, OnlyAPlainIDIsTaken)
{
    struct Case {
        const char* name;
        QByteArray payload;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"an id", "only-switch-mute", QString("only-switch-mute")},
        {"empty", "", std::nullopt},
        {"two lines", "a\nb", std::nullopt},
        {"a space", "a b", std::nullopt},
        {"a control character", QByteArray("a\0b", 3), std::nullopt},
        {"not UTF-8", "\xff\xfe", std::nullopt},
        {"too long", QByteArray(2000, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsDrawerDragReorder::payloadID(c.payload), c.id);
    }
    std::unique_ptr<QMimeData> data(SettingsDrawerDragReorder::mimeData("sound", SettingsDrawerDragReorder::itemMimeType));
    EXPECT_EQ(SettingsDrawerDragReorder::payloadID(*data, SettingsDrawerDragReorder::itemMimeType), QString("sound"));
    EXPECT_FALSE(SettingsDrawerDragReorder::payloadID(*data, SettingsDrawerDragReorder::categoryMimeType));
}

} // namespace
} // namespace quaymark
