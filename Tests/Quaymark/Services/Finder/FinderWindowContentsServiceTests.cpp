#include "Services/Finder/FinderWindowContentsService.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <atomic>

using namespace quaymark;

namespace {

constexpr qint32 contentsFinderPID = 501;

// The desktop's runner, counting the scripts it was given and failing them while asked to.
class CountingFinderRunner final : public platform::ScriptRunner {
public:
    explicit CountingFinderRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        ++runs;
        if (fails)
            co_return std::unexpected(platform::ScriptError{platform::ScriptErrorKind::ExitStatus, 1, QStringLiteral("failed")});
        co_return co_await m_inner->run(std::move(request));
    }
    std::atomic<int> runs{0};
    std::atomic<bool> fails{false};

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

TEST_F(FinderWindowContents, FindsTheFolderByTitleAndFrameWithinFourPoints)
{
    struct Case {
        const char* name;
        WindowInfo window;
        std::optional<QString> path;
    };
    WindowInfo nudged = documents;
    nudged.frame.translate(3, -4);
    WindowInfo moved = documents;
    moved.frame.translate(5, 0);
    WindowInfo renamed = documents;
    renamed.title = QStringLiteral("Desktop");
    const Case cases[] = {
        {"exact", documents, QStringLiteral("/Users/me/Documents")},
        {"within four points", nudged, QStringLiteral("/Users/me/Documents")},
        {"moved further", moved, std::nullopt},
        {"other title", renamed, std::nullopt},
        {"no folder shown", recents, std::nullopt},
    };
    for (const Case& c : cases) {
        clock.advance(FinderWindowContentsService::answerLifetime); // nothing kept from the case before
        const std::optional<QUrl> url = service->folderURL(c.window);
        EXPECT_EQ(url ? std::optional(url->toLocalFile()) : std::nullopt, c.path) << c.name;
    }
}

TEST_F(FinderWindowContents, KeepsAnAnswerForAShortWhileButNeverAFailedScript)
{
    ASSERT_TRUE(service->folderURL(documents).has_value());
    ASSERT_TRUE(service->folderURL(documents).has_value());
    EXPECT_EQ(runner->runs.load(), 1) << "kept";
    clock.advance(FinderWindowContentsService::answerLifetime);
    ASSERT_TRUE(service->folderURL(documents).has_value());
    EXPECT_EQ(runner->runs.load(), 2) << "asked again once the answer aged";

    runner->fails = true;
    clock.advance(FinderWindowContentsService::answerLifetime);
    EXPECT_FALSE(service->folderURL(documents).has_value());
    runner->fails = false;
    EXPECT_TRUE(service->folderURL(documents).has_value());
    EXPECT_EQ(runner->runs.load(), 4) << "a failure is not kept";
}

} // namespace
