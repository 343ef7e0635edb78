// The grid's reorder glide and removal fade on a manual clock: frames mid-way, newer moves
// superseding older ones, the ghost bound and motion switched off.
#include "Views/AppLibrary/ApplicationDrawerGridAnimations.hpp"

#include "Foundation/Scheduler.hpp"
#include "Foundation/TimingCurve.hpp"

#include <QPainter>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Animations = ApplicationDrawerGridAnimations;

// A grid of 100-point cells in one row, seen through a 400 x 100 window.
class GridAnimationsTest : public ::testing::Test {
protected:
    GridAnimationsTest()
    {
        Animations::Host host;
        host.cells = [this] { return cells; };
        host.activeAppID = [this] { return active; };
        host.visibleRect = [this] { return visible; };
        host.iconRect = [](const QRectF& cell) { return QRectF(cell.x() + 20, cell.y() + 10, 60, 60); };
        host.isInWindow = [this] { return inWindow; };
        host.renderDecorations = [this](const QString& id, const QSizeF& size) {
            rendered.append(id);
            QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::blue);
            return image;
        };
        host.repaint = [this](std::optional<QRectF>) { ++repaints; };
        host.motionAllowed = [this] { return motion; };
        animations = std::make_unique<Animations>(scheduler, std::move(host));
    }

    static QRectF cell(int column) { return QRectF(column * 100.0, 0, 100, 100); }
    void place(std::initializer_list<const char*> ids)
    {
        cells.clear();
        int column = 0;
        for (const char* id : ids)
            cells.append({QString::fromLatin1(id), cell(column++)});
    }
    Animations::Frames framesOfCells() const
    {
        Animations::Frames frames;
        for (const auto& c : cells)
            frames.insert(c.id, c.rect);
        return frames;
    }
    // The grid's update: frames read before the change, the cells placed anew, the move started.
    void reorder(std::initializer_list<const char*> ids)
    {
        Animations::Frames before = animations->reorderFrames();
        if (before.isEmpty())
            before = framesOfCells();
        place(ids);
        animations->animateReorder(before);
    }
    void advance(int milliseconds) { scheduler.advance(Duration(milliseconds)); }
    static double eased(int milliseconds) { return TimingCurve::easeInOut().value(milliseconds / 240.0); }
    QRectF frameOf(const char* id) const { return animations->reorderFrames().value(QString::fromLatin1(id)); }

    ManualScheduler scheduler;
    QList<Animations::Cell> cells;
    std::optional<QString> active;
    QRectF visible{0, 0, 400, 100};
    bool inWindow = true;
    bool motion = true;
    QStringList rendered;
    int repaints = 0;
    std::unique_ptr<Animations> animations;
};

TEST_F(GridAnimationsTest, NothingMovingAndNoDragReportsNoFramesAndAnUnchangedUpdateMovesNothing)
{
    place({"a", "b", "c"});
    EXPECT_TRUE(animations->reorderFrames().isEmpty());
    animations->animateReorder(framesOfCells());
    EXPECT_FALSE(animations->isMoving());
    EXPECT_TRUE(animations->snapshots().isEmpty());
    EXPECT_TRUE(rendered.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0) << "idle costs nothing";
}

TEST_F(GridAnimationsTest, SwappedCellsGlideFromTheirOldPlacesAndAreDrawnInTheirCellsAfterwards)
{
    place({"a", "b", "c"});
    reorder({"b", "a", "c"});
    ASSERT_TRUE(animations->isDrawnBySnapshot(QStringLiteral("a")));
    ASSERT_TRUE(animations->isDrawnBySnapshot(QStringLiteral("b")));
    EXPECT_FALSE(animations->isDrawnBySnapshot(QStringLiteral("c"))) << "c stayed in its cell";
    EXPECT_EQ(frameOf("a"), cell(0)) << "starts where it was";
    EXPECT_EQ(animations->reorderTarget(QStringLiteral("a")), cell(1));

    advance(128); // eight frames
    const double t = eased(128);
    EXPECT_NEAR(frameOf("a").x(), 100 * t, 1e-6);
    EXPECT_NEAR(frameOf("b").x(), 100 - 100 * t, 1e-6);
    EXPECT_EQ(frameOf("c"), cell(2));
    ASSERT_TRUE(animations->slotFrame(QStringLiteral("a")));
    EXPECT_NEAR(animations->slotFrame(QStringLiteral("a"))->x(), 20 + 100 * t, 1e-6) << "the icon moves alongside";
    EXPECT_EQ(animations->snapshots().size(), 2);

    advance(200);
    EXPECT_FALSE(animations->isMoving());
    EXPECT_TRUE(animations->snapshots().isEmpty());
    EXPECT_TRUE(animations->reorderFrames().isEmpty());
    EXPECT_EQ(animations->cachedImageCount(), 0) << "pictures go with the move when nothing is dragged";
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(GridAnimationsTest, ANewerMoveSupersedesTheOlderOneWhoseCompletionChangesNothing)
{
    place({"a", "b", "c", "d"});
    reorder({"b", "a", "c", "d"}); // a 0 -> 1, b 1 -> 0
    const quint64 first = animations->animationGeneration();
    advance(128);
    const QRectF aNow = frameOf("a");
    const QRectF bNow = frameOf("b");
    ASSERT_GT(aNow.x(), 0);
    ASSERT_LT(aNow.x(), 100);

    // a is retargeted to column 3; b keeps heading to column 0.
    reorder({"b", "c", "d", "a"});
    EXPECT_GT(animations->animationGeneration(), first);
    EXPECT_EQ(frameOf("a"), aNow) << "restarts from where it is drawn, not from a cell";
    EXPECT_EQ(frameOf("b"), bNow) << "a move to the same target continues undisturbed";

    // The first move's end passes: b has arrived, a is still on its way and still a snapshot.
    advance(128);
    EXPECT_TRUE(animations->isDrawnBySnapshot(QStringLiteral("a")));
    EXPECT_EQ(frameOf("b"), cell(0));
    EXPECT_NEAR(frameOf("a").x(), aNow.x() + (300 - aNow.x()) * eased(128), 1e-6);

    advance(128);
    EXPECT_FALSE(animations->isMoving()) << "the newest move's end cleans up";
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(GridAnimationsTest, AnUpdateThatMovesNothingLeavesTheRunningMoveAlone)
{
    place({"a", "b"});
    reorder({"b", "a"});
    const quint64 generation = animations->animationGeneration();
    advance(64);
    const QRectF aNow = frameOf("a");
    animations->animateReorder(framesOfCells()); // every previous frame is its cell
    EXPECT_EQ(animations->animationGeneration(), generation);
    EXPECT_EQ(frameOf("a"), aNow);
    EXPECT_TRUE(animations->isMoving());
}

TEST_F(GridAnimationsTest, WithMotionOffCellsJumpAndARunningMoveEndsAtOnce)
{
    motion = false;
    place({"a", "b"});
    reorder({"b", "a"});
    EXPECT_FALSE(animations->isMoving());
    EXPECT_EQ(scheduler.pendingCount(), 0);

    motion = true;
    reorder({"a", "b"});
    ASSERT_TRUE(animations->isMoving());
    advance(64);
    const quint64 generation = animations->animationGeneration();
    motion = false; // read at the moment of the next update
    reorder({"b", "a"});
    EXPECT_FALSE(animations->isMoving());
    EXPECT_GT(animations->animationGeneration(), generation) << "a pending completion is void";
    EXPECT_TRUE(animations->reorderFrames().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(GridAnimationsTest, WithoutPreviousFramesCellsJumpAndARunningMoveIsLeftAlone)
{
    place({"a", "b"});
    place({"b", "a"});
    animations->animateReorder({});
    EXPECT_FALSE(animations->isMoving());
    EXPECT_EQ(animations->animationGeneration(), 1u) << "cancelled, not animated";

    place({"a", "b"});
    reorder({"b", "a"});
    ASSERT_TRUE(animations->isMoving());
    const quint64 generation = animations->animationGeneration();
    animations->animateReorder({});
    EXPECT_TRUE(animations->isMoving()) << "nothing in it moved";
    EXPECT_EQ(animations->animationGeneration(), generation);
}

TEST_F(GridAnimationsTest, TheDraggedCellAndCellsOutOfSightNeverGetASnapshot)
{
    visible = QRectF(0, 0, 200, 100); // columns 0 and 1
    place({"a", "b", "c", "d"});
    reorder({"a", "b", "d", "c"}); // c and d swap out of sight
    EXPECT_FALSE(animations->isMoving());

    active = QStringLiteral("a");
    const auto framesWhileDragging = animations->reorderFrames();
    EXPECT_EQ(framesWhileDragging.size(), 4) << "a drag reports where every cell is";
    reorder({"b", "a", "d", "c"});
    EXPECT_FALSE(animations->isDrawnBySnapshot(QStringLiteral("a"))) << "the dragged cell stays blank";
    EXPECT_TRUE(animations->isDrawnBySnapshot(QStringLiteral("b")));
}

TEST_F(GridAnimationsTest, DuringADragEachCellsPictureIsRenderedOnce)
{
    active = QStringLiteral("z");
    place({"a", "b", "c", "z"});
    reorder({"b", "a", "c", "z"});
    advance(300);
    reorder({"a", "b", "c", "z"});
    advance(300);
    QStringList sorted = rendered;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({QStringLiteral("a"), QStringLiteral("b")})) << "rendered in the first move only";
    EXPECT_EQ(animations->cachedImageCount(), 2);
    active.reset();
    reorder({"b", "a", "c", "z"});
    advance(300);
    EXPECT_EQ(animations->cachedImageCount(), 0);
}

ApplicationDrawerGridApp gridAnimationApp(const QString& id, bool withIcon)
{
    ApplicationDrawerGridApp app;
    app.app.id = id;
    app.app.name = id;
    if (withIcon) {
        app.app.icon = QImage(8, 8, QImage::Format_ARGB32);
        app.app.icon.fill(Qt::red);
    }
    return app;
}

QList<Animations::RemovedIcon> removedCells(int count, int withoutIconAt = -1)
{
    QList<Animations::RemovedIcon> removed;
    for (int i = 0; i < count; ++i)
        removed.append({gridAnimationApp(QStringLiteral("r%1").arg(i), i != withoutIconAt), QRectF(i * 100.0, 0, 100, 100)});
    return removed;
}

TEST_F(GridAnimationsTest, RemovedIconsFadeAndShrinkWhereTheyStoodAtMostFourPerUpdate)
{
    animations->animateRemovedIcons(removedCells(6));
    auto ghosts = animations->ghosts();
    ASSERT_EQ(ghosts.size(), Animations::kMaxRemovalGhostsPerUpdate);
    EXPECT_EQ(ghosts[3].id, QStringLiteral("r3")) << "the first four in order";
    EXPECT_EQ(ghosts[0].frame, QRectF(20, 10, 60, 60)) << "over the icon square";
    EXPECT_EQ(ghosts[0].opacity, 1);

    advance(80);
    ghosts = animations->ghosts();
    ASSERT_EQ(ghosts.size(), 4);
    const double p = TimingCurve::easeOut().value(80 / 160.0);
    EXPECT_NEAR(ghosts[0].opacity, 1 - p, 1e-6);
    EXPECT_NEAR(ghosts[0].frame.width(), 60 - 2 * 0.09 * 60 * p, 1e-6);
    EXPECT_NEAR(ghosts[0].frame.center().x(), 50, 1e-6) << "shrinks about its centre";

    advance(100);
    EXPECT_TRUE(animations->ghosts().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(GridAnimationsTest, GhostsNeedAnIconAWindowAndMotionAndStayBounded)
{
    animations->animateRemovedIcons(removedCells(6, 1));
    EXPECT_EQ(animations->ghosts().size(), 3) << "the one without icon is not replaced by a fifth";
    advance(200);

    inWindow = false;
    animations->animateRemovedIcons(removedCells(2));
    EXPECT_TRUE(animations->ghosts().isEmpty());
    inWindow = true;
    motion = false;
    animations->animateRemovedIcons(removedCells(2));
    EXPECT_TRUE(animations->ghosts().isEmpty());
    motion = true;

    for (int i = 0; i < 6; ++i)
        animations->animateRemovedIcons(removedCells(4));
    EXPECT_EQ(animations->ghosts().size(), Animations::kMaxLiveGhosts);
    advance(200);
    EXPECT_TRUE(animations->ghosts().isEmpty());
}

TEST_F(GridAnimationsTest, GhostsArePaintedFittedAndCentredAtTheirOpacityAndSnapshotsAtTheirFrames)
{
    QList<Animations::RemovedIcon> removed = removedCells(1);
    removed[0].cell.app.icon = QImage(16, 8, QImage::Format_ARGB32); // twice as wide as high
    removed[0].cell.app.icon.fill(Qt::red);
    animations->animateRemovedIcons(removed);
    advance(80);
    const auto ghost = animations->ghosts().value(0);

    QImage canvas(400, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        animations->paintGhosts(painter);
    }
    const QPoint centre = ghost.frame.center().toPoint();
    EXPECT_NEAR(qAlpha(canvas.pixel(centre)), 255 * ghost.opacity, 3);
    EXPECT_GT(qRed(canvas.pixel(centre)), 0);
    const int top = int(ghost.frame.center().y() - ghost.frame.width() / 4) - 2;
    EXPECT_EQ(qAlpha(canvas.pixel(centre.x(), top)), 0) << "a wide icon keeps its shape, centred";

    // A moving cell's picture is drawn where the cell is on its way.
    place({"a", "b"});
    reorder({"b", "a"});
    advance(128);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        animations->paintSnapshots(painter);
    }
    EXPECT_EQ(canvas.pixel(100, 50), QColor(Qt::blue).rgba()) << "inside both frames on their way";
    EXPECT_EQ(qAlpha(canvas.pixel(10, 50)), 0) << "b has left the first cell's start";
    EXPECT_EQ(qAlpha(canvas.pixel(350, 50)), 0);
}

} // namespace
} // namespace quaymark
