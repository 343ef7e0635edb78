// The Trash row's picture: the shared icon at once, the shared thumbnail service's picture when
// it has one, no request for folders, one request per unchanged file, and no late answer for an
// earlier URL.
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"
#include "Quaymark/Views/Finder/Preview/FinderDrawerColourThumbnails.hpp"
#include "Views/Trash/TrashDrawerFileIcon.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace quaymark;

namespace {

constexpr int kTrashIconWaitMs = 30000;

class TrashDrawerFileIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("Folder")));
        for (const char* name : {"blue.png", "red.png", "notes.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        FinderDrawerThumbnailService::installShared(&service);
        FinderDrawerIconFactory::installShared(&icons);
    }
    void TearDown() override
    {
        FinderDrawerThumbnailService::installShared(nullptr);
        FinderDrawerIconFactory::installShared(nullptr);
    }
    TrashItem item(const QString& name, bool directory = false, std::optional<qint64> bytes = 1) const
    {
        TrashItem trashed;
        trashed.url = QUrl::fromLocalFile(folder.filePath(name));
        trashed.name = name;
        trashed.isDirectory = directory;
        trashed.bytes = bytes;
        trashed.modificationDate = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        return trashed;
    }
    QImage iconOf(const TrashItem& trashed, const TrashDrawerFileIcon& view)
    {
        const int pixels = int(std::ceil(TrashDrawerFileIcon::kRequestPoints * std::max<qreal>(1.0, view.devicePixelRatioF())));
        return icons.icon(TrashDrawerFileIcon::fileItem(trashed), pixels);
    }
    static bool isColour(const std::optional<QImage>& image, QColor colour)
    {
        return image && !image->isNull() && image->pixelColor(image->width() / 2, image->height() / 2) == colour;
    }
    bool waitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTrashIconWaitMs); }

    QTemporaryDir folder;
    std::shared_ptr<FinderDrawerColourThumbnails> backend = std::make_shared<FinderDrawerColourThumbnails>();
    FinderDrawerThumbnailService service{backend};
    FinderDrawerIconFactory icons;
};

TEST_F(TrashDrawerFileIconTest, AFolderShowsItsIconAndAsksForNoThumbnail)
{
    const TrashItem folderItem = item(QStringLiteral("Folder"), true, std::nullopt);
    TrashDrawerFileIcon view(folderItem);
    view.show();
    QTest::qWait(20);
    EXPECT_EQ(backend->calls.load(), 0);
    EXPECT_EQ(service.jobCount(), 0);
    EXPECT_FALSE(view.thumbnail());
    EXPECT_EQ(view.shownImage(), iconOf(folderItem, view));
    EXPECT_EQ(view.size(), QSize(18, 18));
}

TEST_F(TrashDrawerFileIconTest, APictureShowsItsIconThenItsThumbnailAndAReopenedRowHitsTheCache)
{
    backend->held = true;
    const TrashItem picture = item(QStringLiteral("blue.png"));
    auto first = std::make_unique<TrashDrawerFileIcon>(picture);
    first->show();
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 1; }));
    EXPECT_EQ(first->shownImage(), iconOf(picture, *first)) << "the icon until the thumbnail is there";
    backend->gate.release();
    ASSERT_TRUE(waitUntil([&] { return first->thumbnail().has_value(); }));
    EXPECT_TRUE(isColour(first->thumbnail(), Qt::blue));
    EXPECT_TRUE(isColour(first->shownImage(), Qt::blue));
    first.reset();

    backend->held = false;
    TrashDrawerFileIcon again(picture);
    again.show();
    EXPECT_TRUE(isColour(again.thumbnail(), Qt::blue)) << "a cache hit shows in the same run";
    EXPECT_EQ(backend->calls.load(), 1);
}

TEST_F(TrashDrawerFileIconTest, AFileWithoutAThumbnailAsksOnceUntilItChanges)
{
    const TrashItem notes = item(QStringLiteral("notes.txt"));
    TrashDrawerFileIcon view(notes);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 1 && service.jobCount() == 0; }));
    EXPECT_FALSE(view.thumbnail());
    view.hide();
    view.show();
    QTest::qWait(20);
    EXPECT_EQ(backend->calls.load(), 1) << "scrolled back: the miss is remembered";

    TrashItem grown = notes;
    grown.bytes = 2;
    TrashDrawerFileIcon changed(grown);
    changed.show();
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 2; })) << "another size is another key";
}

TEST_F(TrashDrawerFileIconTest, AnItemWithoutDateOrSizeStillAsks)
{
    TrashItem bare = item(QStringLiteral("red.png"), false, std::nullopt);
    bare.modificationDate.reset();
    TrashDrawerFileIcon view(bare);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.thumbnail().has_value(); }));
    EXPECT_TRUE(isColour(view.thumbnail(), Qt::red));
    EXPECT_TRUE(FinderDrawerThumbnailService::key(TrashDrawerFileIcon::fileItem(bare), QSize(1, 1)).endsWith(QStringLiteral("|0.0|0")));
}

TEST_F(TrashDrawerFileIconTest, ANewURLClearsTheThumbnailAndALateAnswerForTheOldOneIsDropped)
{
    const TrashItem blue = item(QStringLiteral("blue.png"));
    const TrashItem red = item(QStringLiteral("red.png"));
    TrashDrawerFileIcon view(blue);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.thumbnail().has_value(); }));

    // Red's answer is held; blue comes back from the cache, then red's arrives late.
    backend->held = true;
    view.setItem(red);
    EXPECT_FALSE(view.thumbnail()) << "cleared as soon as the new URL's run starts";
    EXPECT_EQ(view.shownImage(), iconOf(red, view));
    ASSERT_TRUE(waitUntil([&] { return backend->calls.load() == 2; }));
    view.setItem(blue);
    EXPECT_TRUE(isColour(view.thumbnail(), Qt::blue));
    backend->held = false;
    backend->gate.release();
    ASSERT_TRUE(waitUntil([&] { return service.jobCount() == 0; }));
    QTest::qWait(20);
    EXPECT_TRUE(isColour(view.thumbnail(), Qt::blue)) << "red's late answer does not replace blue's picture";
}

} // namespace
