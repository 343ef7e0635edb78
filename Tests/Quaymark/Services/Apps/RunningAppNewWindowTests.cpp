#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "RunningAppsTestBench.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace desktopbuilder;
using namespace std::chrono_literals;

namespace {

const QString finderBundleID = QStringLiteral("com.apple.finder");
constexpr qint32 finderPid = 60;
constexpr qint32 newWindowEditorPid = 50;

SimulatedMenuItem menu(const QString& title, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem m;
    m.title = title;
    m.items = std::move(items);
    return m;
}

SimulatedMenuItem newWindowMenuItem(const QString& title)
{
    SimulatedMenuItem m = menu(title);
    m.identifier = QStringLiteral("newWindow");
    m.virtualKey = 45;
    return m;
}

SimulatedDesktopState newWindowDesktopState()
{
    auto state = trustedState();
    // Titles come from accessibility (and its cache) when the window server withholds them.
    state.permissions.screenRecording = PermissionStatus::Denied;
    auto editor = app(newWindowEditorPid, "com.example.editor", "Editor");
    editor.menuBar = {menu("File", {newWindowMenuItem("New Window")})};
    auto shortcutOnly = app(70, "com.example.sketch", "Sketch");
    shortcutOnly.menuBar = {menu("File", {newWindowMenuItem("New Sketch")})};
    state.applications = {editor, shortcutOnly, app(finderPid, finderBundleID, "Finder", "/System/Library/CoreServices/Finder.app")};
    state.windows = {window(1, newWindowEditorPid, "Draft", QRectF(20, 20, 600, 400)),
                     window(2, finderPid, "Documents", QRectF(40, 40, 700, 500)),
                     window(3, 70, "Sketch 1", QRectF(60, 60, 700, 500))};
    return state;
}

class RunningAppNewWindow : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state = newWindowDesktopState()) { bench = std::make_unique<RunningAppsTestBench>(std::move(state)); }
    bool newWindow(const RunningAppInfo& app)
    {
        const bool made = QCoro::waitFor(bench->service->newWindow(app));
        QCoreApplication::processEvents();
        return made;
    }
    QStringList titles(qint32 pid)
    {
        QStringList result;
        for (const WindowInfo& window : bench->entry(bench->service->appID(*bench->desktop->workspace().application(pid))).windows)
            result << window.title;
        return result;
    }
    std::unique_ptr<RunningAppsTestBench> bench;
};

TEST_F(RunningAppNewWindow, FinderGetsItsWindowFromItsScriptAndTheTitlesAreReadAfresh)
{
    build();
    EXPECT_EQ(titles(finderPid), QStringList{"Documents"});
    bench->desktop->retitleWindow(2, QStringLiteral("Projects"));
    EXPECT_EQ(titles(finderPid), QStringList{"Documents"}); // still the cached title

    ASSERT_TRUE(newWindow(bench->entry(QStringLiteral("bundle:") + finderBundleID)));
    EXPECT_EQ(bench->windowCount(finderPid), 2);
    EXPECT_EQ(bench->desktop->frontmostPid(), finderPid);
    EXPECT_EQ(titles(finderPid), (QStringList{"Projects", "Recents"}));
    const auto& request = bench->desktop->scriptRunner().requests().last();
    EXPECT_EQ(request.source, QStringLiteral("tell application \"Finder\"\n    activate\n    make new Finder window\nend tell"));
    EXPECT_EQ(request.timeout, std::optional<Duration>(RunningAppsService::finderScriptTimeout));
}

TEST_F(RunningAppNewWindow, AFailedFinderScriptAnswersFalseAndStillClearsTheTitles)
{
    auto state = newWindowDesktopState();
    state.permissions.automation.insert(finderBundleID, PermissionStatus::Denied); // the script exits with status 1
    build(state);
    EXPECT_EQ(titles(finderPid), QStringList{"Documents"});
    bench->desktop->retitleWindow(2, QStringLiteral("Projects"));
    EXPECT_FALSE(newWindow(bench->entry(QStringLiteral("bundle:") + finderBundleID)));
    EXPECT_EQ(bench->windowCount(finderPid), 1);
    EXPECT_EQ(titles(finderPid), QStringList{"Projects"});
}

TEST_F(RunningAppNewWindow, AHungFinderScriptEndsAtItsTimeOutWithoutHoldingTheThread)
{
    build();
    bench->desktop->scriptRunner().setUnresponsive(finderBundleID, true);
    std::optional<bool> made;
    auto task = [&]() -> QCoro::Task<void> { made = co_await bench->service->newWindow(bench->entry(QStringLiteral("bundle:") + finderBundleID)); };
    auto running = task();
    bench->settle(RunningAppsService::finderScriptTimeout - 1ms);
    EXPECT_FALSE(made.has_value());
    bench->settle(1ms);
    EXPECT_EQ(made, std::optional<bool>(false));
}

TEST_F(RunningAppNewWindow, OtherApplicationsUseTheirMenuOrCommandN)
{
    build();
    ASSERT_TRUE(newWindow(bench->entry("bundle:com.example.editor")));
    EXPECT_EQ(bench->windowCount(newWindowEditorPid), 2);
    EXPECT_TRUE(bench->desktop->keyEvents().posted().isEmpty());

    // No New Window item: the keystroke, to that process, makes the window.
    ASSERT_TRUE(newWindow(bench->entry("bundle:com.example.sketch")));
    EXPECT_EQ(bench->windowCount(70), 2);
    ASSERT_EQ(bench->desktop->keyEvents().posted().size(), 2);
    EXPECT_EQ(bench->desktop->keyEvents().posted().first().targetPid, std::optional<qint32>(70));
}

TEST_F(RunningAppNewWindow, AStoppedEntryIsLaunchedAndAnswersTrue)
{
    auto state = newWindowDesktopState();
    state.applications.append(app(0, "com.example.notes", "Notes"));
    build(state);
    bench->kept = {{"Notes", QString("com.example.notes"), "/Applications/Notes.app"}};
    EXPECT_TRUE(newWindow(bench->entry("bundle:com.example.notes")));
    EXPECT_TRUE(bench->isRunning("com.example.notes"));

    // Without a bundle nothing can be launched, and the answer is still true.
    RunningAppInfo loose;
    loose.id = QStringLiteral("pid:77");
    loose.isRunning = false;
    const int launchesBefore = int(bench->desktop->state().applications.size());
    EXPECT_TRUE(newWindow(loose));
    EXPECT_EQ(int(bench->desktop->state().applications.size()), launchesBefore);

    // Without accessibility trust a running application gets nothing.
    bench->desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(newWindow(bench->entry("bundle:com.example.editor")));
    EXPECT_EQ(bench->windowCount(newWindowEditorPid), 1);
}

} // namespace
