#include "Views/Finder/Preview/FinderDrawerPreviewPaneState.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace quaymark {
namespace {

using Snapshot = FinderDrawerMetadataSnapshot;
using Result = FinderDrawerMetadataResult<Snapshot>;

FinderDrawerPreviewItem previewFile(const char* name, QStringList tags = {}, std::optional<qint64> size = 10)
{
    const QString path = QStringLiteral("/nowhere/") + QString::fromUtf8(name);
    return {.id = path, .name = QString::fromUtf8(name), .url = QUrl::fromLocalFile(path), .isDirectory = false,
            .kind = QStringLiteral("File"), .fileSize = size, .tagNames = std::move(tags)};
}

FinderDrawerPreviewItem previewFolder(const char* name)
{
    FinderDrawerPreviewItem item = previewFile(name, {}, std::nullopt);
    item.isDirectory = true;
    return item;
}

// A metadata service whose answers the test gives when it likes.
struct FakeMetadata {
    struct Request {
        QUrl url;
        FinderDrawerMetadataIsCancelled isCancelled;
        std::shared_ptr<QPromise<Result>> promise;
    };
    QList<Request> requests;

    Snapshot base(const FinderDrawerPreviewItem& item) const
    {
        Snapshot snapshot;
        snapshot.id = item.id;
        snapshot.url = item.url;
        snapshot.name = item.name;
        snapshot.tagNames = item.tagNames;
        snapshot.isPartial = true;
        return snapshot;
    }
    void answer(qsizetype index, Result result)
    {
        requests[index].promise->addResult(std::move(result));
        requests[index].promise->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    Snapshot full(const QUrl& url, const char* detail) const
    {
        Snapshot snapshot;
        snapshot.id = url.toLocalFile();
        snapshot.url = url;
        snapshot.name = url.fileName();
        snapshot.isPartial = false;
        snapshot.sections = {{QStringLiteral("type"), QString::fromUtf8(detail), {}}};
        return snapshot;
    }
};

struct SizeRequest {
    QList<QUrl> urls;
    FinderDrawerSelectionSizeCalculator::Cancellation cancelled;
    std::function<void(FinderDrawerSelectionSizeResult)> deliver;
};

class PreviewPaneStateTest : public ::testing::Test {
protected:
    PreviewPaneStateTest()
    {
        FinderDrawerPreviewPaneState::Environment environment;
        environment.scheduler = &scheduler;
        environment.baseSnapshot = [this](const FinderDrawerPreviewItem& item) { return metadata.base(item); };
        environment.fullSnapshot = [this](QUrl url, FinderDrawerMetadataIsCancelled isCancelled) -> QCoro::Task<Result> {
            auto promise = std::make_shared<QPromise<Result>>();
            promise->start();
            metadata.requests.append({url, isCancelled, promise});
            QFuture<Result> future = promise->future();
            auto result = co_await future;
            co_return result;
        };
        environment.startSize = [this](const QList<QUrl>& urls, QObject*, std::function<void(FinderDrawerSelectionSizeResult)> deliver) {
            auto flag = std::make_shared<std::atomic<bool>>(false);
            sizes.append({urls, flag, std::move(deliver)});
            return flag;
        };
        state = std::make_unique<FinderDrawerPreviewPaneState>(std::move(environment));
    }

    ManualScheduler scheduler;
    FakeMetadata metadata;
    QList<SizeRequest> sizes;
    std::unique_ptr<FinderDrawerPreviewPaneState> state;
};

TEST_F(PreviewPaneStateTest, TheBaseSnapshotShowsAtOnceAndTheFullOneAfterThePause)
{
    const FinderDrawerPreviewItem a = previewFile("a.txt");
    state->setSelection(FinderDrawerSelection::single(a));
    ASSERT_TRUE(state->snapshot.has_value());
    EXPECT_TRUE(state->snapshot->isPartial);
    EXPECT_TRUE(metadata.requests.isEmpty()) << "no read before 80 ms";
    scheduler.advance(std::chrono::milliseconds(79));
    EXPECT_TRUE(metadata.requests.isEmpty());
    scheduler.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(metadata.requests.size(), 1);
    EXPECT_EQ(metadata.requests[0].url, a.url);
    metadata.answer(0, metadata.full(a.url, "detail"));
    ASSERT_TRUE(state->snapshot.has_value());
    EXPECT_FALSE(state->snapshot->isPartial);
    EXPECT_EQ(state->shownSnapshot(a).sections.first().title, QStringLiteral("detail"));
}

TEST_F(PreviewPaneStateTest, AQuickSuccessionReadsOnlyTheItemThatStaysSelected)
{
    const FinderDrawerPreviewItem a = previewFile("a.txt");
    const FinderDrawerPreviewItem b = previewFile("b.txt");
    state->setSelection(FinderDrawerSelection::single(a));
    scheduler.advance(std::chrono::milliseconds(50));
    state->setSelection(FinderDrawerSelection::single(b));
    // B's title block is drawn from B's base snapshot at once, never from A's.
    EXPECT_EQ(state->shownSnapshot(b).url, b.url);
    EXPECT_EQ(state->shownSnapshot(b).name, QStringLiteral("b.txt"));
    scheduler.advance(std::chrono::milliseconds(200));
    ASSERT_EQ(metadata.requests.size(), 1);
    EXPECT_EQ(metadata.requests[0].url, b.url);
    EXPECT_EQ(state->requestedSnapshots, QList<QUrl>{b.url});
}

TEST_F(PreviewPaneStateTest, LateAndForeignAnswersAreDropped)
{
    const FinderDrawerPreviewItem a = previewFile("a.txt");
    const FinderDrawerPreviewItem b = previewFile("b.txt");
    state->setSelection(FinderDrawerSelection::single(a));
    scheduler.advance(std::chrono::milliseconds(80));
    ASSERT_EQ(metadata.requests.size(), 1);
    EXPECT_FALSE(metadata.requests[0].isCancelled());
    state->setSelection(FinderDrawerSelection::single(b));
    EXPECT_TRUE(metadata.requests[0].isCancelled()) << "the service is told to give up";
    metadata.answer(0, metadata.full(a.url, "late"));
    EXPECT_EQ(state->snapshot->url, b.url) << "A's late answer is not shown";
    scheduler.advance(std::chrono::milliseconds(80));
    ASSERT_EQ(metadata.requests.size(), 2);
    metadata.answer(1, metadata.full(a.url, "foreign"));
    EXPECT_TRUE(state->snapshot->isPartial) << "an answer for another URL is not shown";
}

TEST_F(PreviewPaneStateTest, AFailureKeepsTheBaseAndShowsAMessageUntilTheNextLoad)
{
    const FinderDrawerPreviewItem a = previewFile("a.txt");
    state->setSelection(FinderDrawerSelection::single(a));
    scheduler.advance(std::chrono::milliseconds(80));
    metadata.answer(0, std::unexpected(FinderDrawerMetadataError{FinderDrawerMetadataErrorKind::unreadable, QStringLiteral("io")}));
    EXPECT_EQ(state->metadataErrorText, QStringLiteral("Some Information Couldn't Be Read"));
    EXPECT_TRUE(state->snapshot->isPartial);
    state->setSelection(FinderDrawerSelection::single(previewFile("b.txt")));
    EXPECT_FALSE(state->metadataErrorText.has_value());
    scheduler.advance(std::chrono::milliseconds(80));
    metadata.answer(1, std::unexpected(FinderDrawerMetadataError{FinderDrawerMetadataErrorKind::cancelled, QStringLiteral("c")}));
    EXPECT_FALSE(state->metadataErrorText.has_value()) << "a cancellation shows nothing";
}

TEST_F(PreviewPaneStateTest, ChangedTagsReloadWithTheBaseSnapshotFirst)
{
    const FinderDrawerPreviewItem plain = previewFile("a.txt");
    state->setSelection(FinderDrawerSelection::single(plain));
    scheduler.advance(std::chrono::milliseconds(80));
    metadata.answer(0, metadata.full(plain.url, "full"));
    ASSERT_FALSE(state->snapshot->isPartial);
    // The same selection again starts nothing.
    state->setSelection(FinderDrawerSelection::single(plain));
    scheduler.advance(std::chrono::milliseconds(80));
    EXPECT_EQ(metadata.requests.size(), 1);
    state->setSelection(FinderDrawerSelection::single(previewFile("a.txt", {QStringLiteral("Red\n6")})));
    EXPECT_TRUE(state->snapshot->isPartial) << "the base rows come back first";
    scheduler.advance(std::chrono::milliseconds(80));
    EXPECT_EQ(metadata.requests.size(), 2);
}

TEST_F(PreviewPaneStateTest, ANewMultipleSelectionCancelsTheRunningSizeAndIgnoresItsAnswer)
{
    const QList<FinderDrawerPreviewItem> first{previewFile("a"), previewFolder("f")};
    const QList<FinderDrawerPreviewItem> second{previewFile("b"), previewFolder("g")};
    state->setSelection(FinderDrawerSelection::multiple(first));
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_TRUE(state->multipleSelectionSizeState->isCalculating);
    state->setSelection(FinderDrawerSelection::multiple(second));
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_TRUE(sizes[0].cancelled->load()) << "the first walk is told to stop";
    EXPECT_FALSE(sizes[1].cancelled->load());
    sizes[0].deliver({777, false});
    EXPECT_TRUE(state->multipleSelectionSizeState->isCalculating) << "the old answer is dropped";
    EXPECT_EQ(state->multipleSelectionSizeState->selectionID, QStringLiteral("/nowhere/b|/nowhere/g"));
    sizes[1].deliver({1234, true});
    EXPECT_EQ(*state->multipleSelectionSizeState,
              (FinderDrawerMultipleSelectionSizeState{QStringLiteral("/nowhere/b|/nowhere/g"), 1234, false, true}));
    // Plain files with sizes start no walk.
    state->setSelection(FinderDrawerSelection::multiple({previewFile("x", {}, 1000), previewFile("y", {}, 2500)}));
    EXPECT_EQ(sizes.size(), 2);
    EXPECT_EQ(state->multipleSelectionSizeState->totalSize, 3500);
    state->setSelection(FinderDrawerSelection::none());
}

TEST_F(PreviewPaneStateTest, RenameFocusesAfterItsPauseUnlessLeftFirst)
{
    const FinderDrawerPreviewItem a = previewFile("report.final.pdf");
    state->setSelection(FinderDrawerSelection::single(a));
    state->startRename(a, std::nullopt);
    EXPECT_EQ(state->draftName, QStringLiteral("report.final.pdf"));
    EXPECT_TRUE(state->isEditingName(a));
    scheduler.advance(std::chrono::milliseconds(59));
    EXPECT_EQ(state->renameFocusToken, 0);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(state->renameFocusToken, 1);

    state->startRename(a, std::nullopt);
    state->cancelRename();
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(state->renameFocusToken, 1) << "left before the pause: no focus";

    state->startRename(a, std::nullopt);
    state->draftName = QStringLiteral("  plan.pdf ");
    EXPECT_EQ(state->commitRename(a), QStringLiteral("plan.pdf"));
    EXPECT_FALSE(state->commitRename(a).has_value()) << "the end of editing after Return renames nothing more";
}

TEST_F(PreviewPaneStateTest, EachCopiedMarkLastsItsOwnTime)
{
    state->markCopied(QStringLiteral("/d/a"));
    scheduler.advance(std::chrono::milliseconds(500));
    state->markCopied(QStringLiteral("/d/b"));
    scheduler.advance(std::chrono::milliseconds(700));
    EXPECT_EQ(state->copiedPathID, QStringLiteral("/d/b")) << "A's reset leaves B's mark";
    scheduler.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(state->copiedPathID, QStringLiteral("/d/b"));
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(state->copiedPathID.has_value());
}

TEST_F(PreviewPaneStateTest, TheEditorsNewDefaultShowsTrimmedAndABlankOneChangesNothing)
{
    const FinderDrawerPreviewItem a = previewFile("a.md");
    state->setSelection(FinderDrawerSelection::single(a));
    const Snapshot before = *state->snapshot;
    state->updateDefaultApplicationName(QStringLiteral(" \n "), a);
    EXPECT_EQ(*state->snapshot, before);
    state->updateDefaultApplicationName(QStringLiteral("  Text Editor\n"), a);
    EXPECT_EQ(state->snapshot->defaultApplicationName, QStringLiteral("Text Editor"));
    ASSERT_FALSE(state->snapshot->sections.isEmpty());
    EXPECT_EQ(state->snapshot->sections.first().rows.first().value, QStringLiteral("Text Editor"));
}

} // namespace
} // namespace quaymark
