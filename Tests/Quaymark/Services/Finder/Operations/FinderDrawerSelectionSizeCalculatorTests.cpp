#include "Services/Finder/Operations/FinderDrawerSelectionSizeCalculator.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <unistd.h>

namespace quaymark {
namespace {

namespace Calc = FinderDrawerSelectionSizeCalculator;

void writeBytes(const QString& path, qint64 count)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(count, 'x'));
}

class SelectionSizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("folder/inner")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("big")));
        writeBytes(root.filePath(QStringLiteral("a.bin")), 1000);
        writeBytes(root.filePath(QStringLiteral("folder/b.bin")), 200);
        writeBytes(root.filePath(QStringLiteral("folder/inner/c.bin")), 30);
        writeBytes(root.filePath(QStringLiteral("big/large.bin")), 50'000);
    }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(root.filePath(name)); }

    QTemporaryDir dir;
    QDir root;
};

TEST_F(SelectionSizeTest, FilesAndFoldersAddUpInOrder)
{
    EXPECT_EQ(Calc::totalSize({}), (FinderDrawerSelectionSizeResult{0, false}));
    EXPECT_EQ(Calc::totalSize({url(QStringLiteral("a.bin"))}), (FinderDrawerSelectionSizeResult{1000, false}));
    EXPECT_EQ(Calc::totalSize({url(QStringLiteral("a.bin")), url(QStringLiteral("folder"))}), (FinderDrawerSelectionSizeResult{1230, false}));
    // Not deduplicated: a file and the folder holding it count twice.
    EXPECT_EQ(Calc::totalSize({url(QStringLiteral("folder")), url(QStringLiteral("folder/b.bin"))}).byteCount, 430);
    EXPECT_EQ(Calc::totalSize({url(QStringLiteral("missing"))}), (FinderDrawerSelectionSizeResult{0, true}));
}

TEST_F(SelectionSizeTest, ALinkToAFolderCountsOnlyItself)
{
    const QString link = root.filePath(QStringLiteral("folder/toBig"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("big")), link));
    // A link's own size is the length of the path it holds.
    const qint64 linkSize = QFile::encodeName(root.filePath(QStringLiteral("big"))).size();
    const FinderDrawerSelectionSizeResult result = Calc::totalSize({url(QStringLiteral("folder"))});
    EXPECT_FALSE(result.hasUnreadableItems);
    EXPECT_EQ(result.byteCount, 230 + linkSize) << "the link's own size, never the 50,000 bytes behind it";
    // Selected itself, the link is not followed either.
    EXPECT_EQ(Calc::totalSize({url(QStringLiteral("folder/toBig"))}).byteCount, linkSize);
}

TEST_F(SelectionSizeTest, AnUnreadableFolderLeavesALowerBoundFlagged)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    const QString locked = root.filePath(QStringLiteral("folder/inner"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const FinderDrawerSelectionSizeResult result = Calc::totalSize({url(QStringLiteral("folder"))});
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(result.byteCount, 200);
    EXPECT_TRUE(result.hasUnreadableItems);
}

TEST_F(SelectionSizeTest, ACancelledWalkStopsAndItsAnswerIsNeverDelivered)
{
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(Calc::totalSize({url(QStringLiteral("a.bin")), url(QStringLiteral("folder"))}, &cancelled).byteCount, 0);

    // Started and cancelled at once: the walk may end, its answer does not arrive.
    QObject context;
    QThreadPool pool;
    int deliveries = 0;
    FinderDrawerSelectionSizeResult delivered;
    const Calc::Cancellation first =
        Calc::start({url(QStringLiteral("big"))}, &context, [&](FinderDrawerSelectionSizeResult) { ++deliveries; }, &pool);
    first->store(true);
    const Calc::Cancellation second = Calc::start(
        {url(QStringLiteral("folder"))}, &context,
        [&](FinderDrawerSelectionSizeResult result) {
            ++deliveries;
            delivered = result;
        },
        &pool);
    pool.waitForDone();
    QDeadlineTimer deadline(30000);
    while (deliveries == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(delivered.byteCount, 230);
}

TEST_F(SelectionSizeTest, TheWalkStopsAtItsBoundWithTheFlag)
{
    qint64 budget = 2; // folder/b.bin and folder/inner, then the bound
    std::atomic<bool> never{false};
    const FinderDrawerSelectionSizeResult result = Calc::size(url(QStringLiteral("folder")), &never, budget);
    EXPECT_TRUE(result.hasUnreadableItems);
    EXPECT_LE(result.byteCount, 200);
    EXPECT_EQ(budget, 0);
}

} // namespace
} // namespace quaymark
