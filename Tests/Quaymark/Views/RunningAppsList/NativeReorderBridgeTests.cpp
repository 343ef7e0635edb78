// The native reorder bridge without a window system's drag loop: the source's completion and
// its refusal of drops outside the program, and drop views nested in one another.
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Views/Panel/List/NativeReorderSource.hpp"
#include "Views/RunningAppsList/Drag/NativeReorderDrop.hpp"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;

namespace {

const QString kBridgeType = QStringLiteral("application/x-com.quaymark.running-app");

QPixmap nativeReorderSolidImage(QSize size, QColor colour)
{
    QPixmap image(size);
    image.fill(colour);
    return image;
}

struct NativeReorderSourceFixture : ::testing::Test {
    void TearDown() override
    {
        source.finish(Qt::IgnoreAction);
    }
    NativeReorderSource source;
    QList<Qt::DropAction> completions;
    std::function<void(Qt::DropAction)> recordCompletion()
    {
        return [this](Qt::DropAction action) { completions.append(action); };
    }
};

TEST_F(NativeReorderSourceFixture, TheCompletionRunsOnceAndANewDragFlushesAPendingOne)
{
    const quint64 sequence = NativeReorderSource::dragSequence();
    source.prepare(Qt::MoveAction, std::nullopt, nullptr, recordCompletion());
    EXPECT_TRUE(NativeReorderSource::isAnyDragActive());
    EXPECT_EQ(NativeReorderSource::active(), &source);
    EXPECT_EQ(NativeReorderSource::dragSequence(), sequence + 1);
    source.finish(Qt::MoveAction);
    source.finish(Qt::MoveAction);
    EXPECT_EQ(completions, (QList<Qt::DropAction>{Qt::MoveAction}));
    EXPECT_FALSE(NativeReorderSource::isAnyDragActive());
    EXPECT_EQ(NativeReorderSource::active(), nullptr);

    // A drag whose end never came is ended with no action by the next one.
    completions.clear();
    source.prepare(Qt::MoveAction, std::nullopt, nullptr, recordCompletion());
    source.prepare(Qt::CopyAction | Qt::MoveAction, nativeReorderSolidImage({8, 8}, Qt::blue), nullptr, recordCompletion());
    EXPECT_EQ(completions, (QList<Qt::DropAction>{Qt::IgnoreAction}));
    EXPECT_EQ(source.operations, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(source.destinationPreviewImage);
    EXPECT_TRUE(NativeReorderSource::isAnyDragActive());
}

struct NativeReorderEndCase {
    const char* name;
    Qt::DropAction result;
    bool inside;
    Qt::DropAction effective;
};

TEST_F(NativeReorderSourceFixture, ADropOutsideTheProgramIsIgnoredAndReadsNoData)
{
    const NativeReorderEndCase cases[] = {
        {"moved inside", Qt::MoveAction, true, Qt::MoveAction},
        {"copied inside", Qt::CopyAction, true, Qt::CopyAction},
        {"taken by another program", Qt::MoveAction, false, Qt::IgnoreAction},
        {"taken nowhere", Qt::IgnoreAction, false, Qt::IgnoreAction},
    };
    // The pointer ends over a shown window of the program, or over no window of it.
    QWidget owner;
    owner.setGeometry(300, 300, 200, 150);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    for (const NativeReorderEndCase& c : cases) {
        completions.clear();
        QCursor::setPos(c.inside ? owner.geometry().center() : QPoint(5, 5));
        source.prepare(Qt::MoveAction, std::nullopt, nullptr, recordCompletion());
        auto* payload = new QMimeData;
        payload->setData(kBridgeType, "42");
        auto* drag = new QDrag(&owner);
        drag->setMimeData(NativeReorderSource::guardedData(payload));
        QByteArray readByTarget;
        const std::optional<Qt::DropAction> answer = source.run(
            *drag, nativeReorderSolidImage({40, 40}, Qt::red), QPointF(20, 20), [&](QDrag& running, Qt::DropActions actions) {
                EXPECT_EQ(actions, Qt::DropActions(Qt::MoveAction)) << c.name;
                EXPECT_EQ(running.pixmap().size(), QSize(1, 1)) << c.name; // the toolkit's image is blank
                EXPECT_EQ(running.pixmap().toImage().pixelColor(0, 0).alpha(), 0) << c.name;
                EXPECT_TRUE(source.preview()) << c.name; // ours floats instead
                readByTarget = running.mimeData()->data(kBridgeType);
                return std::optional<Qt::DropAction>(c.result);
            });
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(*answer, c.effective) << c.name;
        EXPECT_EQ(readByTarget, c.inside ? QByteArray("42") : QByteArray()) << c.name;
        EXPECT_EQ(drag->mimeData()->formats(), QStringList{kBridgeType}) << c.name;
        source.finish(*answer);
        EXPECT_EQ(completions, QList<Qt::DropAction>{c.effective}) << c.name;
        EXPECT_FALSE(source.preview()) << c.name;
        delete drag;
    }
    EXPECT_EQ(source.operationsFor(false), Qt::DropActions());
}

// Two drop views, the inner one inside the outer one, in a shown window.
struct NativeReorderDropViewFixture : NativeReorderSourceFixture {
    void SetUp() override
    {
        window.setGeometry(200, 200, 400, 300);
        outerWidget = new QWidget(&window);
        outerWidget->setGeometry(0, 0, 400, 200);
        innerWidget = new QWidget(outerWidget);
        innerWidget->setGeometry(50, 50, 100, 100);
        lone = new QWidget(&window);
        lone->setGeometry(0, 250, 400, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        outer = describe("outer", Qt::MoveAction).install(outerWidget);
        inner = describe("inner", Qt::MoveAction).install(innerWidget);
        payload.setData(kBridgeType, "7");
    }
    NativeReorderDrop describe(const QString& name, Qt::DropAction answer)
    {
        NativeReorderDrop drop;
        drop.types = {kBridgeType};
        drop.update = [this, name, answer](const QMimeData&, QPointF point, QPointF) {
            updates << QStringLiteral("%1@%2,%3").arg(name).arg(point.x()).arg(point.y());
            return answer;
        };
        drop.perform = [this, name](const QMimeData&, QPointF point) {
            performs << QStringLiteral("%1@%2,%3").arg(name).arg(point.x()).arg(point.y());
            return true;
        };
        drop.exited = [this, name] { exits << name; };
        return drop;
    }
    QPointF global(QWidget* widget, QPointF local) const { return QPointF(widget->mapToGlobal(local.toPoint())); }

    QWidget window;
    QWidget* outerWidget = nullptr;
    QWidget* innerWidget = nullptr;
    QWidget* lone = nullptr;
    NativeReorderDropView* outer = nullptr;
    NativeReorderDropView* inner = nullptr;
    QMimeData payload;
    QStringList updates, performs, exits;
};

TEST_F(NativeReorderDropViewFixture, TheInnerViewHandlesADragEvenWhenTheOuterOneIsAddressed)
{
    EXPECT_EQ(NativeReorderDrop().install(outerWidget), outer); // an update reuses the view
    outer->types = {kBridgeType};
    outer->update = describe("outer", Qt::MoveAction).update;
    outer->perform = describe("outer", Qt::MoveAction).perform;

    EXPECT_EQ(outer->liveDropView(global(innerWidget, {10, 10}), payload), inner);
    EXPECT_EQ(outer->dragUpdated(payload, global(innerWidget, {10, 20})), Qt::MoveAction);
    EXPECT_EQ(outer->dragUpdated(payload, global(outerWidget, {300, 20})), Qt::MoveAction);
    EXPECT_EQ(updates, (QStringList{"inner@10,20", "outer@300,20"}));
    EXPECT_TRUE(outer->dropPerformed(payload, global(innerWidget, {5, 6})));
    EXPECT_EQ(performs, (QStringList{"inner@5,6"}));

    // A hidden inner view is no candidate: the outer one handles its place.
    innerWidget->hide();
    updates.clear();
    outer->dragUpdated(payload, global(outerWidget, {60, 60}));
    EXPECT_EQ(updates, (QStringList{"outer@60,60"}));

    // Another payload type is no view's.
    QMimeData other;
    other.setData(QStringLiteral("text/plain"), "x");
    EXPECT_EQ(outer->liveDropView(global(outerWidget, {60, 60}), other), nullptr);
}

TEST_F(NativeReorderDropViewFixture, WhereNoAcceptingViewLiesTheAddressedViewRepeatsItsLastAnswer)
{
    auto decline = describe("inner", Qt::IgnoreAction);
    inner->update = decline.update;
    EXPECT_EQ(inner->dragUpdated(payload, global(innerWidget, {10, 10})), Qt::IgnoreAction);
    inner->update = describe("inner", Qt::MoveAction).update;
    EXPECT_EQ(inner->dragUpdated(payload, global(innerWidget, {10, 10})), Qt::MoveAction);
    updates.clear();
    // Over the window's empty lower part the inner view is addressed: no view is asked.
    EXPECT_EQ(inner->dragUpdated(payload, global(&window, {200, 225})), Qt::MoveAction);
    EXPECT_TRUE(updates.isEmpty());
    // Outside the inner view but over the outer one, the outer one answers.
    EXPECT_EQ(inner->dragUpdated(payload, global(outerWidget, {300, 150})), Qt::MoveAction);
    EXPECT_EQ(updates, (QStringList{"outer@300,150"}));
}

TEST_F(NativeReorderDropViewFixture, AnAddingDropSwapsThePreviewOncePerDragAndAgainAfterReentering)
{
    inner->update = describe("inner", Qt::CopyAction).update;
    inner->additionPreviewSize = QSizeF(30, 30);
    QList<bool> changes;
    source.prepare(Qt::CopyAction | Qt::MoveAction, nativeReorderSolidImage({30, 30}, Qt::green), nullptr, recordCompletion());
    source.destinationPreviewChanged = [&changes](bool shown) { changes.append(shown); };
    auto* drag = new QDrag(&window);
    drag->setMimeData(NativeReorderSource::guardedData(new QMimeData));
    source.run(*drag, nativeReorderSolidImage({60, 40}, Qt::red), QPointF(30, 20),
               [](QDrag&, Qt::DropActions) { return std::optional<Qt::DropAction>(); });
    ASSERT_TRUE(source.preview());
    EXPECT_EQ(source.preview()->imageFrame().size(), QSizeF(60, 40));

    const QPointF point = global(innerWidget, {50, 50});
    EXPECT_EQ(inner->dragUpdated(payload, point), Qt::CopyAction);
    EXPECT_EQ(inner->previewSequence, NativeReorderSource::dragSequence());
    EXPECT_TRUE(source.showsDestinationPreview());
    EXPECT_EQ(source.preview()->imageFrame(), QRectF(point - QPointF(15, 15), QSizeF(30, 30)));
    inner->dragUpdated(payload, point + QPointF(3, 0));
    EXPECT_EQ(changes, (QList<bool>{true})); // once while it stays
    inner->dragExited();
    EXPECT_FALSE(inner->previewSequence);
    EXPECT_FALSE(source.showsDestinationPreview());
    EXPECT_EQ(source.preview()->imageFrame().size(), QSizeF(60, 40));
    inner->dragUpdated(payload, point);
    EXPECT_EQ(changes, (QList<bool>{true, false, true}));
    EXPECT_EQ(exits, QStringList{"inner"});

    // Without a preview size the dragged image stays.
    inner->dragExited();
    inner->additionPreviewSize.reset();
    inner->dragUpdated(payload, point);
    EXPECT_FALSE(source.showsDestinationPreview());
    source.finish(Qt::CopyAction);
    delete drag;
}

TEST_F(NativeReorderDropViewFixture, ASourceWithoutAnAddingImageKeepsTheDraggedImage)
{
    inner->update = describe("inner", Qt::CopyAction).update;
    inner->additionPreviewSize = QSizeF(30, 30);
    source.prepare(Qt::MoveAction, std::nullopt, nullptr, recordCompletion());
    auto* drag = new QDrag(&window);
    source.run(*drag, nativeReorderSolidImage({60, 40}, Qt::red), QPointF(30, 20),
               [](QDrag&, Qt::DropActions) { return std::optional<Qt::DropAction>(); });
    EXPECT_EQ(inner->dragUpdated(payload, global(innerWidget, {50, 50})), Qt::CopyAction);
    EXPECT_FALSE(source.showsDestinationPreview());
    EXPECT_FALSE(inner->previewSequence);
    EXPECT_EQ(source.preview()->imageFrame().size(), QSizeF(60, 40));
    source.finish(Qt::IgnoreAction);
    delete drag;
}

TEST_F(NativeReorderDropViewFixture, ADragFromAnotherProgramIsRefused)
{
    // No drag of this program runs, so the event has no source: another program's drag.
    QDragEnterEvent entering(QPoint(10, 10), Qt::MoveAction | Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(innerWidget, &entering);
    EXPECT_FALSE(entering.isAccepted());
    QDragMoveEvent moving(QPoint(12, 10), Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(innerWidget, &moving);
    EXPECT_FALSE(moving.isAccepted());
    QDropEvent dropping(QPointF(12, 10), Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(innerWidget, &dropping);
    EXPECT_FALSE(dropping.isAccepted());
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_TRUE(performs.isEmpty());
}

TEST(ReorderPlaceholder, IsClearAndTakesNoClicks)
{
    ReorderPlaceholder placeholder;
    EXPECT_TRUE(placeholder.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(placeholder.focusPolicy(), Qt::NoFocus);
}

} // namespace
