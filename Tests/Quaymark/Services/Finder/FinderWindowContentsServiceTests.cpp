#include "Services/Finder/FinderWindowContentsService.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/System/FileReveal.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <atomic>

using namespace quaymark;

namespace {

constexpr qint32 contentsFinderPID = 501;

// The desktop's runner, counting the scripts it was given, keeping the last request and failing
// them while asked to.
class CountingFinderRunner final : public platform::ScriptRunner {
public:
    explicit CountingFinderRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        ++runs;
        last = request;
        if (fails)
            co_return std::unexpected(platform::ScriptError{platform::ScriptErrorKind::ExitStatus, 1, QStringLiteral("failed")});
        if (answer)
            co_return *answer;
        co_return co_await m_inner->run(std::move(request));
    }
    // Its own answers and failures change with no count kept of them.
    std::optional<quint64> answerGeneration(const QString&) const override { return std::nullopt; }
    std::atomic<int> runs{0};
    std::atomic<bool> fails{false};
    std::optional<QString> answer; // in place of the desktop's
    platform::ScriptRequest last;

private:
    std::shared_ptr<platform::ScriptRunner> m_inner;
};

struct FinderWindowContents : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::shared_ptr<CountingFinderRunner> runner;
    std::unique_ptr<FinderWindowContentsService> service;
    WindowInfo documents;
    WindowInfo recents;

    void SetUp() override
    {
        platform::SimulatedDesktopState state = desktopbuilder::trustedState();
        state.applications.append(desktopbuilder::app(contentsFinderPID, "com.apple.finder", "Finder",
                                                      "/System/Library/CoreServices/Finder.app"));
        state.permissions.automation.insert("com.apple.finder", platform::PermissionStatus::Allowed);
        auto folder = desktopbuilder::window(5101, contentsFinderPID, "Documents", QRectF(40, 60, 700, 420));
        folder.folderPath = QStringLiteral("/Users/me/Documents/");
        state.windows.append(folder);
        state.windows.append(desktopbuilder::window(5102, contentsFinderPID, "Recents", QRectF(80, 90, 600, 400)));
        desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
        runner = std::make_shared<CountingFinderRunner>(desktop->platform().scriptRunner);
        service = std::make_unique<FinderWindowContentsService>(runner, &clock);
        documents = WindowInfo{5101, contentsFinderPID, "Finder", QStringLiteral("com.apple.finder"), "Documents",
                               QRectF(40, 60, 700, 420)};
        recents = WindowInfo{5102, contentsFinderPID, "Finder", QStringLiteral("com.apple.finder"), "Recents",
                             QRectF(80, 90, 600, 400)};
    }
};

TEST_F(FinderWindowContents, FindsTheFolderByTitleAndEdgesWithinTwelvePoints)
{
    struct Case {
        const char* name;
        WindowInfo window;
        std::optional<QString> path;
    };
    WindowInfo nudged = documents;
    nudged.frame.adjust(11, -11, -11, 11);
    WindowInfo moved = documents;
    moved.frame.translate(300, 0);
    WindowInfo renamed = documents;
    renamed.title = QStringLiteral("Desktop");
    WindowInfo otherApp = documents;
    otherApp.bundleIdentifier = QStringLiteral("com.example.files");
    WindowInfo noBundle = documents;
    noBundle.bundleIdentifier.reset();
    const Case cases[] = {
        {"exact", documents, QStringLiteral("/Users/me/Documents")},
        {"within twelve points", nudged, QStringLiteral("/Users/me/Documents")},
        {"far, the first of that title", moved, QStringLiteral("/Users/me/Documents")},
        {"other title among two windows", renamed, std::nullopt},
        {"no folder shown", recents, std::nullopt},
        {"another application's window", otherApp, std::nullopt},
        {"a window without a bundle", noBundle, std::nullopt},
    };
    for (const Case& c : cases) {
        clock.advance(FinderWindowContentsService::folderCacheDuration); // nothing kept from the case before
        const int before = runner->runs.load();
        const std::optional<QUrl> url = service->folderURL(c.window);
        EXPECT_EQ(url ? std::optional(url->toLocalFile()) : std::nullopt, c.path) << c.name;
        if (!c.window.bundleIdentifier || *c.window.bundleIdentifier != QStringLiteral("com.apple.finder")) {
            EXPECT_EQ(runner->runs.load(), before) << c.name << ": no script";
        }
    }
    EXPECT_EQ(runner->last.timeout, FinderWindowContentsService::scriptTimeout);
    EXPECT_EQ(runner->last.timeout, seconds(1));
    EXPECT_EQ(runner->last.arguments, FinderWindowContentsService::scriptArguments(recents));
}

TEST_F(FinderWindowContents, OfTwoWindowsOfOneTitleTheNearOneWinsElseTheFirst)
{
    auto twin = desktopbuilder::window(5103, contentsFinderPID, "Documents", QRectF(900, 60, 500, 300));
    twin.folderPath = QStringLiteral("/Users/me/Other");
    platform::SimulatedDesktopState state = desktop->state();
    state.windows.append(twin);
    auto twinDesktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    FinderWindowContentsService twins(twinDesktop->platform().scriptRunner, &clock);
    WindowInfo nearTwin{5103, contentsFinderPID, "Finder", QStringLiteral("com.apple.finder"), "Documents", QRectF(905, 55, 500, 300)};
    WindowInfo nearNeither{5104, contentsFinderPID, "Finder", QStringLiteral("com.apple.finder"), "Documents", QRectF(0, 700, 10, 10)};
    EXPECT_EQ(twins.folderURL(nearTwin), QUrl::fromLocalFile("/Users/me/Other"));
    EXPECT_EQ(twins.folderURL(nearNeither), QUrl::fromLocalFile("/Users/me/Documents"));
}

TEST_F(FinderWindowContents, WithOneFinderWindowThatWindowAnswersAnyTitle)
{
    platform::SimulatedDesktopState state = desktop->state();
    state.windows.removeIf([](const auto& window) { return window.title == QStringLiteral("Recents"); });
    auto single = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    FinderWindowContentsService lone(single->platform().scriptRunner, &clock);
    WindowInfo renamed = documents;
    renamed.title = QStringLiteral("Desktop");
    EXPECT_EQ(lone.folderURL(renamed), QUrl::fromLocalFile("/Users/me/Documents"));
}

TEST_F(FinderWindowContents, AnswersBecomeFolderPaths)
{
    struct Case {
        const char* answer;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {"/Users/me/Projects/\n", QStringLiteral("/Users/me/Projects")},
        {"file:///Users/me/My%20Files/", QStringLiteral("/Users/me/My Files")},
        {"/", QStringLiteral("/")},
        {"  \n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        clock.advance(FinderWindowContentsService::folderCacheDuration);
        runner->answer = QString::fromUtf8(c.answer);
        const std::optional<QUrl> url = service->folderURL(documents);
        EXPECT_EQ(url ? std::optional(url->toLocalFile()) : std::nullopt, c.path) << c.answer;
    }
    EXPECT_EQ(FinderWindowContentsService::cleanPath(QStringLiteral("/a/b/")), QStringLiteral("/a/b"));
    EXPECT_EQ(FinderWindowContentsService::cleanPath(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(FinderWindowContents, KeepsAnAnswerThreeSecondsPerRoundedFrameButNeverAFailure)
{
    ASSERT_TRUE(service->folderURL(documents).has_value());
    WindowInfo jitter = documents;
    jitter.frame.translate(0.3, -0.3); // the same whole points
    ASSERT_TRUE(service->folderURL(jitter).has_value());
    EXPECT_EQ(runner->runs.load(), 1) << "kept";
    WindowInfo moved = documents;
    moved.frame.translate(1, 0);
    ASSERT_TRUE(service->folderURL(moved).has_value());
    EXPECT_EQ(runner->runs.load(), 2) << "a rounded edge changed";
    clock.advance(FinderWindowContentsService::folderCacheDuration);
    ASSERT_TRUE(service->folderURL(documents).has_value());
    EXPECT_EQ(runner->runs.load(), 3) << "asked again once the answer aged";

    runner->fails = true;
    clock.advance(FinderWindowContentsService::folderCacheDuration);
    EXPECT_FALSE(service->folderURL(documents).has_value());
    runner->fails = false;
    runner->answer = QString();
    EXPECT_FALSE(service->folderURL(documents).has_value());
    runner->answer.reset();
    EXPECT_TRUE(service->folderURL(documents).has_value());
    EXPECT_EQ(runner->runs.load(), 6) << "neither a failure nor an empty answer is kept";
}

TEST_F(FinderWindowContents, AStoreRemovesEntriesNineSecondsOld)
{
    ASSERT_TRUE(service->folderURL(documents).has_value());
    clock.advance(seconds(8.9));
    WindowInfo moved = documents;
    moved.frame.translate(40, 0);
    ASSERT_TRUE(service->folderURL(moved).has_value());
    EXPECT_EQ(service->cachedWindowCount(), 2);
    clock.advance(seconds(0.1));
    WindowInfo movedAgain = documents;
    movedAgain.frame.translate(80, 0);
    ASSERT_TRUE(service->folderURL(movedAgain).has_value());
    EXPECT_EQ(service->cachedWindowCount(), 2) << "the first entry was nine seconds old";
}

// The desktop's own file manager, telling its windows' folders as FileManager1 does: counts the
// asks; none while it tells nothing.
class FakeFolderWindows final : public platform::FileReveal {
public:
    void showItems(QList<QUrl>, Duration, QObject*, std::function<void(bool)>) override {}
    std::optional<platform::FileManagerWindows> openWindows(Duration) override
    {
        ++asks;
        return windows;
    }
    std::optional<platform::FileManagerWindows> windows;
    std::atomic<int> asks{0};
};

constexpr qint32 fileManagerPID = 4242;

WindowInfo fileManagerWindow(quint32 id, const char* title, qint32 pid = fileManagerPID)
{
    WindowInfo window;
    window.id = id;
    window.ownerPID = pid;
    window.bundleIdentifier = QStringLiteral("org.gnome.Nautilus");
    window.title = QString::fromUtf8(title);
    window.frame = QRectF(10, 20, 600, 400);
    return window;
}

platform::FileManagerWindow shown(const char* id, const char* folder)
{
    return {QString::fromLatin1(id), {QUrl::fromLocalFile(QString::fromUtf8(folder))}};
}

TEST(FileManagerWindowFolders, AWindowIsMatchedToItsEntryOrToNone)
{
    const platform::FileManagerWindows one{fileManagerPID, {shown("/w/1", "/home/u/Projects")}};
    const platform::FileManagerWindows two{fileManagerPID, {shown("/w/1", "/home/u/Projects"), shown("/w/2", "/home/u/Notes/")}};
    const platform::FileManagerWindows twins{fileManagerPID, {shown("/w/1", "/a/Notes"), shown("/w/2", "/b/Notes")}};
    const platform::FileManagerWindows root{fileManagerPID, {shown("/w/1", "/"), shown("/w/2", "/home")}};
    const struct {
        const char* what;
        const platform::FileManagerWindows& windows;
        WindowInfo window;
        std::optional<QString> folder;
    } cases[] = {
        {"the only window answers any title", one, fileManagerWindow(1, "Elsewhere"), QStringLiteral("/home/u/Projects")},
        {"of two, the one named as the title", two, fileManagerWindow(2, "Notes"), QStringLiteral("/home/u/Notes")},
        {"of two, a title neither has", two, fileManagerWindow(3, "Music"), std::nullopt},
        {"two windows of one name: neither", twins, fileManagerWindow(4, "Notes"), std::nullopt},
        {"the root folder by its name", root, fileManagerWindow(5, "/"), QStringLiteral("/")},
        {"a window of another process", one, fileManagerWindow(6, "Projects", 77), std::nullopt},
        {"no windows", platform::FileManagerWindows{fileManagerPID, {}}, fileManagerWindow(7, "Projects"), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> folder = FinderWindowContentsService::fileManagerFolder(c.windows, c.window);
        EXPECT_EQ(folder ? std::optional(folder->toLocalFile()) : std::nullopt, c.folder) << c.what;
    }
}

// The file manager is asked once per window within three seconds; a window it tells nothing of is
// asked again; Finder's windows still go to their script, and without the file manager nothing is asked.
TEST(FileManagerWindowFolders, AnswersAreKeptThreeSecondsAndNoScriptRuns)
{
    ManualClock clock;
    auto folders = std::make_shared<FakeFolderWindows>();
    folders->windows = platform::FileManagerWindows{fileManagerPID, {shown("/w/1", "/home/u/Projects")}};
    FinderWindowContentsService service(nullptr, &clock, folders);
    const WindowInfo window = fileManagerWindow(1, "Projects");
    EXPECT_EQ(service.folderURL(window), QUrl::fromLocalFile(QStringLiteral("/home/u/Projects")));
    EXPECT_EQ(service.folderURL(window), QUrl::fromLocalFile(QStringLiteral("/home/u/Projects")));
    EXPECT_EQ(folders->asks.load(), 1);
    clock.advance(FinderWindowContentsService::folderCacheDuration);
    folders->windows->windows = {shown("/w/1", "/home/u/Notes")};
    EXPECT_EQ(service.folderURL(window), QUrl::fromLocalFile(QStringLiteral("/home/u/Notes")));
    EXPECT_EQ(folders->asks.load(), 2);

    folders->windows.reset(); // the file manager quit
    const WindowInfo other = fileManagerWindow(2, "Other");
    EXPECT_EQ(service.folderURL(other), std::nullopt);
    EXPECT_EQ(service.folderURL(other), std::nullopt);
    EXPECT_EQ(folders->asks.load(), 4) << "no answer is kept";

    FinderWindowContentsService alone(nullptr, &clock);
    EXPECT_EQ(alone.folderURL(window), std::nullopt);
}

} // namespace
