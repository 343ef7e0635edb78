#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Services/BrowserTabPreviewCache.hpp"
#include "Simulated/SimulatedWindowServer.hpp"

#include <QDir>

namespace quaymark {
namespace tab_preview_capture_startup_tests {

// The program on the demo desktop with its tab-preview cache in the test's folder.
class TabPreviewCaptureOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // Chrome's tabs are read only while Full Disk Access is in force.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        // On the system clock: the cache's worker may outlive the fixture.
        cache = std::make_shared<BrowserTabPreviewCache>(nullptr, dir.filePath(QStringLiteral("previews")),
                                                         BrowserTabPreviewCache::defaultDiskByteLimit,
                                                         BrowserTabPreviewCache::defaultMemoryByteLimit);
        prepareDelegate = [this](AppDelegate& d) { d.useTabPreviewCache(cache); };
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }

    // The active tab of a Chrome window, once the state reports it.
    std::optional<BrowserTabPreviewTarget> activeTab(quint32 window) const
    {
        for (const BrowserTabPreviewTarget& target : state->browserTabPreviewTargets())
            if (target.windowID == window && target.isActive)
                return target;
        return std::nullopt;
    }
    // Lets the program's timers, its worker threads and the main loop run until `done`.
    bool runUntil(const std::function<bool()>& done)
    {
        return waitUntil(
            [&] {
                scheduler.advance(std::chrono::milliseconds(500));
                return done();
            },
            30000);
    }

    std::shared_ptr<BrowserTabPreviewCache> cache;
    AppState* state = nullptr;
};

TEST_F(TabPreviewCaptureOnTheDemoDesktop, TheShownTabsPageIsCapturedIntoTheCacheAndPrivateTabsNeverReachTheFolder)
{
    // The demo's Chrome is frontmost; window 2101 shows its second tab, the private window 2103 its first.
    std::optional<BrowserTabPreviewTarget> shown;
    std::optional<BrowserTabPreviewTarget> secret;
    ASSERT_TRUE(runUntil([&] {
        shown = activeTab(2101);
        secret = activeTab(2103);
        return shown && secret;
    }));
    ASSERT_EQ(shown->url, QStringLiteral("https://doc.qt.io/qt-6/qwidget.html"));
    ASSERT_TRUE(secret->isPrivate);

    std::optional<BrowserTabPreviewRecord> record;
    std::optional<BrowserTabPreviewRecord> secretRecord;
    ASSERT_TRUE(runUntil([&] {
        state->ingestBrowserTabPreviewTargetsIfNeeded();
        record = cache->latestRecord(*shown);
        secretRecord = cache->latestRecord(*secret);
        return record && secretRecord;
    }));

    // The picture is the page's web area of the simulated window: its colour, its shape (the
    // window 1380 x 860 points, the page below 80 points of tab strip and toolbar), shrunk to 480.
    const QImage& picture = record->image;
    EXPECT_EQ(std::max(picture.width(), picture.height()), 480);
    EXPECT_NEAR(static_cast<double>(picture.width()) / picture.height(), 1380.0 / 780.0, 0.02);
    const QColor page = platform::SimulatedWindowServer::pagePictureColour(*shown->url);
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() / 2)), page);
    EXPECT_EQ(QColor(picture.pixel(4, 4)), page);
    EXPECT_EQ(record->url, shown->url);

    // On disk: the shown tab's record and picture; nothing of the private tab.
    const QDir folder(cache->directory());
    const QString shownBase = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(shown->key));
    const QString secretBase = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(secret->key));
    EXPECT_TRUE(folder.exists(shownBase + QStringLiteral(".json")));
    EXPECT_EQ(folder.entryList({shownBase + QStringLiteral("-*.preview")}, QDir::Files).size(), 1);
    EXPECT_TRUE(folder.entryList({secretBase + QStringLiteral("*")}, QDir::Files | QDir::Hidden).isEmpty());
    for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto disk = BrowserTabPreviewCache::decodeDiskRecord(file.readAll());
        ASSERT_TRUE(disk);
        EXPECT_FALSE(disk->isPrivate) << qPrintable(name);
        EXPECT_NE(disk->url, secret->url);
    }
}

} // namespace tab_preview_capture_startup_tests
} // namespace quaymark
