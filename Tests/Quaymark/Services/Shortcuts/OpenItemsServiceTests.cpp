#include "Services/Shortcuts/FinderWindowFolders.hpp"
#include "Services/Shortcuts/OpenItemsService.hpp"

#include "Foundation/Clock.hpp"
#include "Platform/System/FileReveal.hpp"
#include "Platform/System/Permissions.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace quaymark {
namespace open_items_tests {

using platform::PermissionStatus;

TEST(OpenItemKeys, AreStandardisedPathsWithoutTrailingSlashes)
{
    const std::pair<QUrl, QString> cases[] = {
        {QUrl::fromLocalFile("/Users/me/Projects/"), "/Users/me/Projects"},
        {QUrl::fromLocalFile("/Users/me/Projects"), "/Users/me/Projects"},
        {QUrl::fromLocalFile("/Users/me/./a/../Projects//"), "/Users/me/Projects"},
        {QUrl::fromLocalFile("/"), "/"},
        {QUrl(QStringLiteral("file:///tmp/My%20File.txt")), "/tmp/My File.txt"},
        {QUrl::fromLocalFile("/tmp/Case.TXT"), "/tmp/Case.TXT"},
    };
    for (const auto& [url, key] : cases)
        EXPECT_EQ(OpenItemsService::key(url), key) << url.toString().toStdString();
}

TEST(FinderWindowFolderAnswers, GiveTheKeysOfTheirAbsoluteLines)
{
    struct Case {
        QByteArray answer;
        QSet<QString> keys;
    };
    const Case cases[] = {
        {"/Users/me/Downloads/\n/Users/me/Projects/\n", {"/Users/me/Downloads", "/Users/me/Projects"}},
        {"/\n\n\n/Users/me/Projects/\n", {"/", "/Users/me/Projects"}},
        {"/Users/me/Caf\xc3\xa9/\n", {QStringLiteral("/Users/me/Caf\u00e9")}},
        {"/Users/me/Caf\xe9/\n", {}}, // no UTF-8: nothing
        {"relative/folder/\nmissing value\n/ok/\n", {"/ok"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderWindowFolders::parse(c.answer), c.keys) << c.answer.toStdString();
}

TEST(FinderWindowFolderAnswers, TheScriptHasItsNineLines)
{
    const QStringList lines = FinderWindowFolders::script().split('\n');
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.first(), QStringLiteral("tell application \"Finder\""));
    EXPECT_EQ(lines[4], QStringLiteral("            set out to out & POSIX path of (target of w as alias) & linefeed"));
    EXPECT_EQ(lines.last(), QStringLiteral("end tell"));
}

class AutomationPermissions final : public platform::Permissions {
public:
    explicit AutomationPermissions(PermissionStatus finder) : finder(finder) {}
    PermissionStatus status(platform::PrivacyPermission) const override { return PermissionStatus::Allowed; }
    PermissionStatus automationStatus(const QString& target) const override
    {
        return target == platform::fileManagerBundleIdentifier ? finder.load() : PermissionStatus::Unknown;
    }
    std::atomic<PermissionStatus> finder;
};

struct FinderFixture {
    explicit FinderFixture(PermissionStatus status, QStringList folders)
        : permissions(std::make_shared<AutomationPermissions>(status))
        , finder(std::make_shared<platform::SimulatedFinder>(nullptr, permissions, [folders] { return folders; }))
    {
    }
    std::shared_ptr<AutomationPermissions> permissions;
    std::shared_ptr<platform::SimulatedFinder> finder;
};

TEST(FinderWindowFolderReads, AskTheFileManagerOnlyWhileItMayBeScripted)
{
    FinderFixture allowed(PermissionStatus::Allowed, {"/Users/me/Downloads", "", "/Users/me/Projects"});
    EXPECT_EQ(FinderWindowFolders::read(*allowed.finder, allowed.permissions.get()),
              (QSet<QString>{"/Users/me/Downloads", "/Users/me/Projects"}))
        << "a window without a folder is skipped, the others count";

    for (const PermissionStatus status : {PermissionStatus::Denied, PermissionStatus::NotDetermined, PermissionStatus::Unknown}) {
        FinderFixture refused(status, {"/Users/me/Downloads"});
        EXPECT_TRUE(FinderWindowFolders::read(*refused.finder, refused.permissions.get()).isEmpty());
        EXPECT_TRUE(refused.finder->runs().isEmpty()) << "no script is run, so no consent prompt can come up";
    }
}

// The user's own desktop: the folders of every window of its file manager, as FileManager1 tells
// them; none where it tells nothing, and no reader without a file manager.
class TellingFileManager final : public platform::FileReveal {
public:
    void showItems(QList<QUrl>, Duration, QObject*, std::function<void(bool)>) override {}
    std::optional<platform::FileManagerWindows> openWindows(Duration) override { return windows; }
    std::optional<platform::FileManagerWindows> windows;
};

TEST(FinderWindowFolderReads, TheDesktopsFileManagerGivesEveryWindowsFolders)
{
    EXPECT_FALSE(bool(OpenItemsService::fileManagerReader(nullptr)));
    auto fileManager = std::make_shared<TellingFileManager>();
    const auto read = OpenItemsService::fileManagerReader(fileManager);
    ASSERT_TRUE(bool(read));
    EXPECT_TRUE(read().isEmpty());
    fileManager->windows = platform::FileManagerWindows{
        12, {{QStringLiteral("/w/1"), {QUrl::fromLocalFile(QStringLiteral("/home/u/Projects/")), QUrl::fromLocalFile(QStringLiteral("/tmp"))}},
             {QStringLiteral("/w/2"), {QUrl::fromLocalFile(QStringLiteral("/home/u/Notes"))}}}};
    EXPECT_EQ(read(), (QSet<QString>{"/home/u/Projects", "/tmp", "/home/u/Notes"}));
}

TEST(FinderWindowFolderReads, AFileManagerThatDoesNotAnswerGivesNoFolders)
{
    FinderFixture hanging(PermissionStatus::Allowed, {"/Users/me/Downloads"});
    hanging.finder->setStalled(true);
    EXPECT_TRUE(FinderWindowFolders::read(*hanging.finder, hanging.permissions.get()).isEmpty());
    ASSERT_EQ(hanging.finder->runs().size(), 1);
    EXPECT_EQ(hanging.finder->runs().first().timeout, FinderWindowFolders::timeout);
}

// Readers that count their calls and can be held until the test lets them go.
struct CountingReaders {
    std::atomic<int> documentReads{0};
    std::atomic<int> finderReads{0};
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    QSet<QString> documents{"/Users/me/Report.odt"};
    QSet<QString> folders{"/Users/me/Projects"};
    QList<qint32> seenPids;

    OpenItemsService::Readers readers()
    {
        OpenItemsService::Readers r;
        r.documentProcesses = [] { return QList<qint32>{512, 733}; };
        r.documentPaths = [this](const QList<qint32>& pids) {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return !held; });
            seenPids = pids;
            ++documentReads;
            return documents;
        };
        r.finderFolderPaths = [this] {
            const std::lock_guard lock(mutex);
            ++finderReads;
            return folders;
        };
        return r;
    }
    void hold(bool on)
    {
        {
            const std::lock_guard lock(mutex);
            held = on;
        }
        released.notify_all();
    }
};

class OpenItemsScans : public ::testing::Test {
protected:
    void settle(OpenItemsService& service)
    {
        service.waitForScan();
        ASSERT_TRUE(waitUntil([&] { return !service.isScanning(); }));
    }
    ManualClock clock;
    CountingReaders counting;
};

TEST_F(OpenItemsScans, WithoutFileShortcutsNoScanStarts)
{
    OpenItemsService service(counting.readers(), clock);
    for (int i = 0; i < 3; ++i) {
        service.refreshIfNeeded(false);
        clock.advance(5s);
    }
    service.waitForScan();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.scanCount(), 0);
    EXPECT_EQ(counting.documentReads, 0);
    EXPECT_TRUE(service.openPaths().isEmpty());
}

TEST_F(OpenItemsScans, PublishTheUnionOfDocumentsAndFoldersAtMostOncePerThreeSeconds)
{
    OpenItemsService service(counting.readers(), clock);
    QSignalSpy changes(&service, &OpenItemsService::openPathsChanged);
    service.refreshIfNeeded(true);
    settle(service);
    EXPECT_EQ(service.openPaths(), (QSet<QString>{"/Users/me/Report.odt", "/Users/me/Projects"}));
    EXPECT_EQ(counting.seenPids, (QList<qint32>{512, 733}));
    EXPECT_EQ(changes.count(), 1);

    clock.advance(1s);
    service.refreshIfNeeded(true);
    clock.advance(1900ms);
    service.refreshIfNeeded(true);
    settle(service);
    EXPECT_EQ(service.scanCount(), 1) << "requests within 3 s of the last start start nothing";

    clock.advance(100ms);
    service.refreshIfNeeded(true);
    settle(service);
    EXPECT_EQ(service.scanCount(), 2);
    EXPECT_EQ(changes.count(), 1) << "the same answer is not published again";

    {
        const std::lock_guard lock(counting.mutex);
        counting.folders.clear();
    }
    clock.advance(3s);
    service.refreshIfNeeded(true);
    settle(service);
    EXPECT_EQ(service.openPaths(), QSet<QString>{"/Users/me/Report.odt"}) << "a failed Finder part drops its folders";
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(OpenItemsScans, AScanStillRunningBlocksTheNextRequest)
{
    OpenItemsService service(counting.readers(), clock);
    counting.hold(true);
    service.refreshIfNeeded(true);
    clock.advance(10s);
    service.refreshIfNeeded(true);
    EXPECT_TRUE(service.isScanning());
    EXPECT_EQ(service.scanCount(), 1);
    counting.hold(false);
    settle(service);
    EXPECT_EQ(counting.documentReads, 1);
    EXPECT_FALSE(service.openPaths().isEmpty());

    // The next request after it ended starts at once: 3 s passed since the last start.
    service.refreshIfNeeded(true);
    settle(service);
    EXPECT_EQ(counting.documentReads, 2);
}

TEST_F(OpenItemsScans, TheFinderPartFollowsTheSimulatedFileManagersWindows)
{
    FinderFixture fixture(PermissionStatus::Allowed, {"/Users/me/Downloads/", "/"});
    OpenItemsService::Readers readers;
    readers.finderFolderPaths = OpenItemsService::finderReader(fixture.finder, fixture.permissions);
    OpenItemsService service(std::move(readers), clock);
    service.refreshIfNeeded(true);
    settle(service);
    EXPECT_EQ(service.openPaths(), (QSet<QString>{"/Users/me/Downloads", "/"}));
    EXPECT_TRUE(service.openPaths().contains(OpenItemsService::key(QUrl::fromLocalFile("/Users/me/Downloads/"))))
        << "a folder shortcut written with a trailing slash is open";
}

} // namespace open_items_tests
} // namespace quaymark
