// The inspector's picture of a file: thumbnail or icon, the 0.15 s stand-in, only the newest load
// setting the picture, the frame around the picture itself, and the fanned stack of a selection.
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"
#include "Quaymark/Views/Finder/Preview/FinderDrawerColourThumbnails.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>

using namespace quaymark;

namespace {

constexpr int kViewWaitMs = 30000;

using ColourThumbnails = FinderDrawerColourThumbnails;

class FinderDrawerThumbnailViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("Folder")));
        for (const char* name : {"blue.png", "green.png", "notes.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(folder.filePath(name)); }
    FinderDrawerThumbnailLoader::Dependencies dependencies() { return {&service, &icons, &scheduler, 1}; }
    static bool isColour(const QImage& image, QColor colour)
    {
        return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == colour;
    }
    bool waitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kViewWaitMs); }

    QTemporaryDir folder;
    std::shared_ptr<ColourThumbnails> backend = std::make_shared<ColourThumbnails>();
    FinderDrawerThumbnailService service{backend};
    FinderDrawerIconFactory icons;
    ManualScheduler scheduler;
};

TEST_F(FinderDrawerThumbnailViewTest, AFolderShowsItsIconWithoutAThumbnailRequest)
{
    FinderDrawerThumbnailLoader loader(dependencies());
    loader.load(url("Folder"));
    ASSERT_TRUE(waitUntil([&] { return !loader.isLoading(); }));
    FinderDrawerFileItem folderItem = FinderDrawerThumbnailService::fileItem(folder.filePath("Folder"));
    EXPECT_EQ(loader.image(), icons.icon(folderItem, 260));
    EXPECT_EQ(backend->calls.load(), 0);
    EXPECT_EQ(service.cachedCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "no stand-in is left waiting";
}

TEST_F(FinderDrawerThumbnailViewTest, ACachedThumbnailShowsWithoutTheStandIn)
{
    FinderDrawerThumbnailLoader first(dependencies());
    first.load(url("blue.png"));
    ASSERT_TRUE(waitUntil([&] { return !first.isLoading(); }));
    ASSERT_TRUE(isColour(first.image(), Qt::blue));

    FinderDrawerThumbnailLoader again(dependencies());
    int changes = 0;
    QObject::connect(&again, &FinderDrawerThumbnailLoader::imageChanged, [&] { ++changes; });
    again.load(url("blue.png"));
    ASSERT_TRUE(waitUntil([&] { return !again.isLoading(); }));
    EXPECT_TRUE(isColour(again.image(), Qt::blue));
    EXPECT_EQ(changes, 1) << "the thumbnail only, no icon first";
    EXPECT_EQ(backend->calls.load(), 1);
    scheduler.advance(FinderDrawerThumbnailLoader::kFallbackDelay * 2);
    EXPECT_TRUE(isColour(again.image(), Qt::blue));
}

TEST_F(FinderDrawerThumbnailViewTest, ASlowThumbnailReplacesTheIconThatStoodInForIt)
{
    backend->held = true;
    FinderDrawerThumbnailLoader loader(dependencies());
    loader.load(url("green.png"));
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 1; }));
    EXPECT_TRUE(loader.image().isNull()) << "transparent at first";
    scheduler.advance(FinderDrawerThumbnailLoader::kFallbackDelay);
    const FinderDrawerFileItem item = FinderDrawerThumbnailService::fileItem(folder.filePath("green.png"));
    EXPECT_EQ(loader.image(), icons.icon(item, 260)) << "the icon after 0.15 s";
    backend->gate.release();
    ASSERT_TRUE(waitUntil([&] { return !loader.isLoading(); }));
    EXPECT_TRUE(isColour(loader.image(), QColor(0x00, 0x80, 0x00)));
    EXPECT_EQ(service.cachedCount(), 1);
}

TEST_F(FinderDrawerThumbnailViewTest, OnlyTheNewestLoadSetsThePicture)
{
    backend->held = true;
    FinderDrawerThumbnailLoader loader(dependencies());
    loader.load(url("blue.png"));
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 1; }));
    scheduler.advance(Duration(100));
    loader.load(url("notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 2; }));
    // The first load's stand-in went with it: when it would have been due, nothing shows.
    scheduler.advance(Duration(50));
    EXPECT_TRUE(loader.image().isNull());
    scheduler.advance(Duration(100));
    const FinderDrawerFileItem notes = FinderDrawerThumbnailService::fileItem(folder.filePath("notes.txt"));
    EXPECT_EQ(loader.image(), icons.icon(notes, 260));
    backend->held = false;
    backend->gate.release(2);
    ASSERT_TRUE(waitUntil([&] { return !loader.isLoading(); }));
    QTest::qWait(5);
    EXPECT_FALSE(isColour(loader.image(), Qt::blue)) << "the earlier file's late thumbnail is dropped";
    EXPECT_EQ(loader.image(), icons.icon(notes, 260)) << "a file without thumbnail shows its icon";
}

TEST_F(FinderDrawerThumbnailViewTest, TheViewLoadsWhenShownAndKeepsItsPictureAcrossAPathChange)
{
    FinderDrawerThumbnailView view(url("blue.png"), true, nullptr, dependencies());
    view.resize(300, 200);
    EXPECT_FALSE(view.loader().isLoading()) << "nothing happens before it is shown";
    view.show();
    ASSERT_TRUE(waitUntil([&] { return isColour(view.image(), Qt::blue); }));
    backend->held = true;
    view.setUrl(url("green.png"));
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 2; }));
    EXPECT_TRUE(isColour(view.image(), Qt::blue)) << "the previous picture stays until replaced";
    view.hide();
    backend->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.cachedCount() == 2; }, kViewWaitMs));
    QTest::qWait(5);
    EXPECT_TRUE(isColour(view.image(), Qt::blue)) << "hiding cancelled the load";
}

TEST(FinderDrawerThumbnailGeometryTest, ThePictureSitsAtTheLeadingEdgeAndTheFrameFollowsIt)
{
    // A wide picture in a tall area: full width, centred vertically.
    EXPECT_EQ(FinderDrawerThumbnailView::pictureRect(QSizeF(400, 200), QRectF(0, 0, 200, 300), Qt::LeftToRight),
              QRectF(0, 100, 200, 100));
    // A tall picture in a wide area: at the leading edge, not centred.
    EXPECT_EQ(FinderDrawerThumbnailView::pictureRect(QSizeF(100, 200), QRectF(0, 0, 300, 100), Qt::LeftToRight),
              QRectF(0, 0, 50, 100));
    EXPECT_EQ(FinderDrawerThumbnailView::pictureRect(QSizeF(100, 200), QRectF(0, 0, 300, 100), Qt::RightToLeft),
              QRectF(250, 0, 50, 100));
    EXPECT_TRUE(FinderDrawerThumbnailView::pictureRect(QSizeF(), QRectF(0, 0, 300, 100), Qt::LeftToRight).isEmpty());

    // The frame is drawn on the picture's edge: beside the picture nothing is painted.
    QImage picture(100, 200, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (const bool framed : {false, true}) {
        QImage canvas(300, 100, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintFinderDrawerThumbnail(painter, picture, QRectF(0, 0, 300, 100), framed, Qt::LeftToRight);
        painter.end();
        EXPECT_EQ(qAlpha(canvas.pixel(150, 50)), 0) << "beside the picture";
        EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 0) << "clipped at the rounded corner";
        const QColor edge = canvas.pixelColor(25, 0);
        if (framed)
            EXPECT_LT(edge.red(), 255) << "the stroke darkens the picture's top edge";
        else
            EXPECT_EQ(edge.red(), 255);
    }
}

TEST(FinderDrawerThumbnailStackTest, CardsFanOutByPosition)
{
    const QSizeF stackSize(296, 196);
    const QSizeF cardSize(232, 146);
    struct Case {
        int items;
        int cards;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 3}}) {
        QList<FinderDrawerPreviewItem> items;
        for (int i = 0; i < c.items; ++i)
            items.append({.name = QString::number(i), .url = QUrl::fromLocalFile(QStringLiteral("/nowhere/%1.png").arg(i))});
        FinderDrawerMultiSelectionThumbnailStack stack(items, stackSize, cardSize, nullptr, {nullptr, nullptr, nullptr, 1});
        EXPECT_EQ(stack.visibleCardCount(), c.cards) << c.items;
    }

    const auto front = FinderDrawerMultiSelectionThumbnailStack::placement(0, 2, stackSize, cardSize);
    const auto second = FinderDrawerMultiSelectionThumbnailStack::placement(1, 2, stackSize, cardSize);
    EXPECT_EQ(front.rect, QRectF(32, 25, 232, 146)) << "centred";
    EXPECT_EQ(front.rotationDegrees, 0);
    EXPECT_GT(front.z, second.z) << "the first selected is in front";
    EXPECT_EQ(second.rotationDegrees, -7);
    EXPECT_EQ(second.offset, QPointF(-18, -18));
    const auto third = FinderDrawerMultiSelectionThumbnailStack::placement(2, 5, stackSize, cardSize);
    EXPECT_EQ(third.rotationDegrees, 6);
    EXPECT_EQ(third.offset, QPointF(20, 16));
    EXPECT_EQ(third.z, 1);

    QList<FinderDrawerPreviewItem> two{{.name = "a", .url = QUrl::fromLocalFile("/a.png")}, {.name = "b", .url = QUrl::fromLocalFile("/b.png")}};
    FinderDrawerMultiSelectionThumbnailStack stack(two, stackSize, cardSize, nullptr, {nullptr, nullptr, nullptr, 1});
    stack.resize(stackSize.toSize());
    const QTransform leaning = stack.cardTransform(1);
    EXPECT_NEAR(std::atan2(leaning.m12(), leaning.m11()) * 180 / std::numbers::pi, -7, 1e-9);
    const QPointF centre = leaning.map(second.rect.center());
    EXPECT_NEAR(centre.x(), second.rect.center().x() - 18, 1e-9);
    EXPECT_NEAR(centre.y(), second.rect.center().y() - 18, 1e-9);
}

TEST_F(FinderDrawerThumbnailViewTest, TheStackKeepsItsCardsByPosition)
{
    QList<FinderDrawerPreviewItem> items{{.name = "blue", .url = url("blue.png")}, {.name = "green", .url = url("green.png")}};
    FinderDrawerMultiSelectionThumbnailStack stack(items, QSizeF(296, 196), QSizeF(232, 146), nullptr, dependencies());
    stack.show();
    ASSERT_TRUE(waitUntil([&] { return isColour(stack.cardImage(0), Qt::blue) && isColour(stack.cardImage(1), QColor(0x00, 0x80, 0x00)); }));
    backend->held = true;
    stack.setItems({{.name = "green", .url = url("green.png")}});
    // The front card now loads green (cached: at once); the second card's place is gone.
    ASSERT_TRUE(waitUntil([&] { return isColour(stack.cardImage(0), QColor(0x00, 0x80, 0x00)); }));
    EXPECT_TRUE(stack.cardImage(1).isNull());
    EXPECT_EQ(stack.visibleCardCount(), 1);
    backend->held = false;
}

} // namespace
