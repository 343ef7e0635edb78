#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"

#include <gtest/gtest.h>

#include <coroutine>
#include <vector>

namespace quaymark {
namespace tab_preview_session_tests {

// The recorder as the model sees it: a cache that answers with `record` (or holds the read until
// `releaseReads`), and capture requests counted.
class FakeRecorder final : public BrowserTabPreviewRecording {
public:
    std::optional<BrowserTabPreviewRecord> record;
    bool holdReads = false;
    int reads = 0;
    int captureRequests = 0;

    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget) override
    {
        ++reads;
        if (holdReads)
            co_await Hold{this};
        // A copy: the cache keeps what it holds.
        const std::optional<BrowserTabPreviewRecord> answer = record;
        co_return answer;
    }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString, QString) override { co_return std::nullopt; }
    // A capture the recorder starts when asked (its browser in front); else none is due.
    bool capturesWhenAsked = false;
    int behindRequests = 0;
    // What a picture of a window behind others stores, when one can be taken.
    std::optional<BrowserTabPreviewRecord> behindRecord;

    void captureIfNeeded(const BrowserTabPreviewTarget&, int) override { ++captureRequests; }
    bool hasCaptureTask(const BrowserTabPreviewTarget&) const override { return capturesWhenAsked; }
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget) override { co_return; }
    QCoro::Task<void> captureBehind(BrowserTabPreviewTarget) override
    {
        ++behindRequests;
        if (behindRecord)
            record = behindRecord;
        co_return;
    }

    void releaseReads()
    {
        holdReads = false;
        for (auto handle : std::exchange(m_held, {}))
            handle.resume();
    }

private:
    struct Hold {
        FakeRecorder* recorder;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { recorder->m_held.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> m_held;
};

BrowserTabPreviewTarget sessionTab(const QString& tab = QStringLiteral("1"),
                                   const std::optional<QString>& url = QStringLiteral("https://a.example/"),
                                   const QString& title = QStringLiteral("Page A"), bool active = true)
{
    BrowserTabPreviewTarget t;
    t.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    t.key.ownerPID = 42;
    t.key.windowID = 3;
    t.key.tabID = tab;
    t.key.navigationFingerprint = BrowserTabPreviewKey::fingerprint(url, title);
    t.key.browserIdentifier = QStringLiteral("com.google.Chrome");
    t.ownerPID = 42;
    t.windowID = 3;
    t.title = title;
    t.url = url;
    t.isActive = active;
    return t;
}

QImage sessionPicture(QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class BrowserTabPreviewSessionModelTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    FakeRecorder recorder;
    std::unique_ptr<BrowserTabPreviewSessionModel> model =
        std::make_unique<BrowserTabPreviewSessionModel>(recorder, scheduler, true);

    BrowserTabPreviewRecord cached(Duration age, const QString& title = QStringLiteral("Page A"),
                                   const std::optional<QString>& url = QStringLiteral("https://a.example/"),
                                   QRgb colour = qRgb(200, 0, 0))
    {
        BrowserTabPreviewRecord r;
        r.image = sessionPicture(colour);
        r.capturedAt = scheduler.clock().now().addMSecs(-age.count());
        r.title = title;
        r.url = url;
        return r;
    }
};

struct StalenessCase {
    const char* name;
    Duration age;
    bool active;
    int captureRequests;
};

class SessionStalenessTest : public BrowserTabPreviewSessionModelTest,
                             public ::testing::WithParamInterface<StalenessCase> {};

TEST_P(SessionStalenessTest, AppliesTheCachedPictureAndAsksForACaptureOnlyWhenStaleAndActive)
{
    const StalenessCase& c = GetParam();
    recorder.record = cached(c.age);
    model->select(sessionTab(QStringLiteral("1"), QStringLiteral("https://a.example/"), QStringLiteral("Page A"), c.active));
    scheduler.runDue();
    EXPECT_FALSE(model->image().isNull());
    EXPECT_EQ(model->displayedTitle(), QStringLiteral("Page A"));
    EXPECT_EQ(model->displayedURL(), QStringLiteral("a.example"));
    EXPECT_EQ(recorder.captureRequests, c.captureRequests);
    EXPECT_FALSE(model->isLoading());
}

INSTANTIATE_TEST_SUITE_P(Ages, SessionStalenessTest,
                         ::testing::Values(StalenessCase{"Fresh", Duration(14'900), true, 0},
                                           StalenessCase{"StaleActive", Duration(15'000), true, 1},
                                           StalenessCase{"StaleBackground", Duration(60'000), false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewSessionModelTest, AnotherTitlePollsTwentyTimesFiftyMillisecondsApartWithoutACapture)
{
    recorder.record = cached(Duration(1000), QStringLiteral("Old title"), QStringLiteral("  https://a.example/\n"));
    model->select(sessionTab());
    EXPECT_EQ(recorder.reads, 1);
    // Applied while the poll looks for a record with the tab's own title.
    EXPECT_EQ(model->displayedTitle(), QStringLiteral("Old title"));
    EXPECT_TRUE(model->isLoading());
    EXPECT_EQ(recorder.captureRequests, 0);

    scheduler.advance(BrowserTabPreviewSessionModel::settleBeforeTitlePoll);
    EXPECT_EQ(recorder.reads, 2);
    scheduler.advance(BrowserTabPreviewSessionModel::pollInterval * 18);
    EXPECT_EQ(recorder.reads, 20);
    EXPECT_TRUE(model->isLoading());
    scheduler.advance(BrowserTabPreviewSessionModel::pollInterval - Duration(1));
    EXPECT_TRUE(model->isLoading());
    scheduler.advance(Duration(1));
    EXPECT_EQ(recorder.reads, 21); // the twentieth poll
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->image().isNull()); // the picture shown stays
    scheduler.advance(Duration(10'000));
    EXPECT_EQ(recorder.reads, 21);
}

TEST_F(BrowserTabPreviewSessionModelTest, ThePollAcceptsTheFirstRecordWithTheTabsTitle)
{
    recorder.record = cached(Duration(1000), QStringLiteral("Old title"));
    model->select(sessionTab());
    scheduler.advance(BrowserTabPreviewSessionModel::settleBeforeTitlePoll + BrowserTabPreviewSessionModel::pollInterval * 2);
    EXPECT_TRUE(model->isLoading());
    recorder.record = cached(Duration(0), QStringLiteral("Page A"), QStringLiteral("https://a.example/"), qRgb(0, 0, 200));
    scheduler.advance(BrowserTabPreviewSessionModel::pollInterval);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->displayedTitle(), QStringLiteral("Page A"));
    EXPECT_EQ(QColor(model->image().pixel(0, 0)), QColor(0, 0, 200));
    const int reads = recorder.reads;
    scheduler.advance(Duration(5000));
    EXPECT_EQ(recorder.reads, reads);
}

TEST_F(BrowserTabPreviewSessionModelTest, AMissingPictureOfTheActiveTabIsCapturedAndPolledFor)
{
    model->select(sessionTab());
    EXPECT_EQ(recorder.captureRequests, 1);
    EXPECT_TRUE(model->isLoading());
    scheduler.advance(BrowserTabPreviewSessionModel::pollInterval * 3);
    recorder.record = cached(Duration(0));
    scheduler.advance(BrowserTabPreviewSessionModel::pollInterval);
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->image().isNull());
    EXPECT_EQ(recorder.cacheHits, 1);
    EXPECT_EQ(recorder.cacheMisses, 5); // the first read and four polls
}

// A missing picture of an active tab whose browser is not in front (no capture was due) is taken
// once from its window behind the others; never for a background tab, nor when a capture was due.
TEST_F(BrowserTabPreviewSessionModelTest, AMissingPictureOfATabBehindIsTakenOnceFromItsWindow)
{
    struct Case {
        const char* what;
        bool active;
        bool captureDue;
        int behindRequests;
        bool shows;
    };
    for (const Case& c : {Case{"an active tab of a browser behind", true, false, 1, true},
                          Case{"an active tab whose capture is due", true, true, 0, false},
                          Case{"a background tab", false, false, 0, false}}) {
        FakeRecorder fake;
        fake.capturesWhenAsked = c.captureDue;
        fake.behindRecord = cached(Duration(0));
        BrowserTabPreviewSessionModel session(fake, scheduler, true);
        session.select(sessionTab(QStringLiteral("1"), QStringLiteral("https://a.example/"), QStringLiteral("Page A"), c.active));
        scheduler.advance(BrowserTabPreviewSessionModel::pollInterval * (BrowserTabPreviewSessionModel::pollAttempts + 1));
        EXPECT_EQ(fake.behindRequests, c.behindRequests) << c.what;
        EXPECT_EQ(!session.image().isNull(), c.shows) << c.what;
        EXPECT_FALSE(session.isLoading()) << c.what;
    }
}

TEST_F(BrowserTabPreviewSessionModelTest, ANewerSelectionDropsTheOlderRead)
{
    recorder.holdReads = true;
    recorder.record = cached(Duration(0));
    model->select(sessionTab(QStringLiteral("1")));
    model->select(sessionTab(QStringLiteral("2"), QStringLiteral("https://b.example/"), QStringLiteral("Page B")));
    recorder.record.reset();
    recorder.releaseReads(); // both reads answer: none for either
    EXPECT_EQ(model->displayedTitle(), QStringLiteral("Page B"));
    EXPECT_TRUE(model->image().isNull());
    EXPECT_EQ(recorder.captureRequests, 1); // for the second tab only
}

TEST_F(BrowserTabPreviewSessionModelTest, WithoutScreenRecordingNothingIsReadOrCaptured)
{
    model = std::make_unique<BrowserTabPreviewSessionModel>(recorder, scheduler, false);
    recorder.record = cached(Duration(0), QStringLiteral("Page A"), QStringLiteral("https://www.a.example/x"));
    model->select(sessionTab(QStringLiteral("1"), QStringLiteral("https://www.a.example/x"), QStringLiteral("  Page A ")));
    EXPECT_EQ(recorder.reads, 0);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->displayedTitle(), QStringLiteral("Page A"));
    EXPECT_EQ(model->displayedURL(), QStringLiteral("a.example"));
    // Granting it selects the shown tab again.
    model->setRecordingEffective(true);
    EXPECT_EQ(recorder.reads, 1);
    EXPECT_FALSE(model->image().isNull());
}

TEST_F(BrowserTabPreviewSessionModelTest, UpdateKeepsTheKnownAddressAndReloadsOnlyOnChange)
{
    recorder.record = cached(Duration(0));
    model->select(sessionTab());
    ASSERT_EQ(recorder.reads, 1);
    model->updateTarget(sessionTab(QStringLiteral("1"), std::nullopt));
    EXPECT_EQ(recorder.reads, 1);
    EXPECT_EQ(model->target()->url, QStringLiteral("https://a.example/"));
    model->updateTarget(sessionTab(QStringLiteral("1"), QStringLiteral("https://a.example/"), QStringLiteral("Page A")));
    EXPECT_EQ(recorder.reads, 1);
    model->updateTarget(sessionTab(QStringLiteral("1"), QStringLiteral("https://a.example/"), QStringLiteral("Renamed")));
    EXPECT_EQ(recorder.reads, 2);
    // A picture is shown and the record is now of another title: it stays until a better one.
    EXPECT_EQ(model->displayedTitle(), QStringLiteral("Page A"));
}

TEST_F(BrowserTabPreviewSessionModelTest, CloseDuringAPollEndsIt)
{
    model->select(sessionTab());
    scheduler.advance(BrowserTabPreviewSessionModel::pollInterval * 2);
    const int reads = recorder.reads;
    model->close();
    recorder.record = cached(Duration(0));
    scheduler.advance(Duration(5000));
    EXPECT_EQ(recorder.reads, reads);
    EXPECT_FALSE(model->target());
    EXPECT_TRUE(model->image().isNull());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->displayedTitle(), QString());
}

} // namespace tab_preview_session_tests
} // namespace quaymark
