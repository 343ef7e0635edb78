#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Workspace/SimulatedOpenCommand.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

// What the simulated applications do when they are asked to quit, given a menu command or a key
// equivalent, opened by the "open" command or scripted as Finder.

using namespace quaymark;
using namespace quaymark::platform;
using namespace std::chrono_literals;

namespace {

constexpr qint32 editorPid = 100;
constexpr qint32 browserPid = 200;
constexpr qint32 finderPid = 300;

SimulatedMenuItem item(const QString& title, const QString& identifier = {}, std::optional<int> virtualKey = {},
                       int modifiers = 0, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem m;
    m.title = title;
    m.identifier = identifier;
    m.virtualKey = virtualKey;
    m.keyModifiers = modifiers;
    m.items = std::move(items);
    return m;
}

SimulatedApplication application(qint32 pid, const QString& bundleIdentifier, const QString& name)
{
    SimulatedApplication app;
    app.info.pid = pid;
    app.info.bundleIdentifier = bundleIdentifier;
    app.info.name = name;
    app.info.bundlePath = QStringLiteral("/Applications/%1.app").arg(name);
    app.isRunning = pid != 0;
    return app;
}

SimulatedWindow window(quint32 number, qint32 pid, const QString& title)
{
    SimulatedWindow w;
    w.number = number;
    w.ownerPid = pid;
    w.title = title;
    w.bounds = QRectF(40, 40, 800, 600);
    return w;
}

class SimulatedAppActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimulatedDesktopState state;
        state.permissions.accessibility = PermissionStatus::Allowed;
        auto editor = application(editorPid, "com.example.editor", "Editor");
        editor.menuBar = {item("File", {}, {}, 0,
                               {item("New Window", "newWindow", 45), item("New Folder", "newFolder", 45, 1),
                                item("Close", {}, 13)})};
        auto browser = application(browserPid, "com.example.browser", "Browser");
        browser.browserKind = SimulatedBrowserKind::Chromium;
        browser.menuBar = {item("File", {}, {}, 0, {item("New Window", "newWindow", 45)})};
        auto finder = application(finderPid, "com.apple.finder", "Finder");
        auto notes = application(0, "com.example.notes", "Notes");
        state.applications = {editor, browser, finder, notes};
        state.windows = {window(1, editorPid, "Draft"), window(2, finderPid, "Documents"), window(3, finderPid, "Downloads")};
        desktop = std::make_shared<SimulatedDesktop>(std::move(state), scheduler.clock());
        desktop->setScheduler(&scheduler);
    }

    template <typename T>
    static T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    int windowCount(qint32 pid) const { return int(desktop->windowsOf(pid).size()); }
    SimulatedApplication& installed(const QString& bundleIdentifier)
    {
        return const_cast<SimulatedApplication&>(*desktop->installedApplication(bundleIdentifier));
    }

    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDesktop> desktop;
};

TEST_F(SimulatedAppActions, QuitRequestsAreAnsweredAsTheApplicationChooses)
{
    struct Case {
        const char* name;
        std::function<void(SimulatedApplication&)> configure;
        bool endsAtOnce;
        bool endsAfterDelay;
        bool showsSheet;
    };
    const QList<Case> cases = {
        {"quits", [](SimulatedApplication&) {}, true, true, false},
        {"ignores the request", [](SimulatedApplication& a) { a.refusesToQuit = true; }, false, false, false},
        {"takes two seconds", [](SimulatedApplication& a) { a.quitDelay = 2s; }, false, true, false},
        {"asks to save", [](SimulatedApplication& a) { a.asksToSaveOnQuit = true; }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.configure(installed("com.example.editor"));
        EXPECT_TRUE(desktop->workspace().terminate(editorPid)); // the request is delivered either way
        EXPECT_EQ(desktop->runningApplication(editorPid) == nullptr, c.endsAtOnce);
        EXPECT_EQ(desktop->hasSheet(1), c.showsSheet);
        // A second request does not start a second timer.
        desktop->workspace().terminate(editorPid);
        scheduler.advance(1999ms);
        EXPECT_EQ(desktop->runningApplication(editorPid) == nullptr, c.endsAtOnce);
        scheduler.advance(1ms);
        EXPECT_EQ(desktop->runningApplication(editorPid) == nullptr, c.endsAfterDelay);
        EXPECT_EQ(scheduler.pendingCount(), 0);

        // Force ends every one of them at once.
        if (desktop->runningApplication(editorPid)) {
            EXPECT_TRUE(desktop->workspace().forceTerminate(editorPid));
            EXPECT_EQ(desktop->runningApplication(editorPid), nullptr);
        }
    }
}

TEST_F(SimulatedAppActions, ASaveSheetIsAttachedOnceAndAnApplicationWithoutDocumentsJustQuits)
{
    installed("com.example.editor").asksToSaveOnQuit = true;
    desktop->quit(editorPid);
    desktop->quit(editorPid);
    const auto* draft = desktop->window(1);
    ASSERT_NE(draft, nullptr);
    ASSERT_EQ(draft->elements.size(), 1);
    EXPECT_EQ(draft->elements.first().role, QStringLiteral("AXSheet"));
    EXPECT_TRUE(draft->elements.first().description.contains(QStringLiteral("Draft")));

    desktop->closeWindow(1);
    EXPECT_TRUE(desktop->quit(editorPid));
}

TEST_F(SimulatedAppActions, AForceQuitDuringTheDelayLeavesNothingForTheTimer)
{
    installed("com.example.editor").quitDelay = 5s;
    desktop->quit(editorPid);
    desktop->quit(editorPid, true);
    const qint32 relaunched = *desktop->launch(QStringLiteral("com.example.editor"));
    scheduler.advance(10s);
    EXPECT_NE(desktop->runningApplication(relaunched), nullptr);
}

TEST_F(SimulatedAppActions, NewWindowMenuCommandsOpenAWindowOfTheirKind)
{
    auto& ax = desktop->accessibility();
    const auto pressNewWindow = [&](qint32 pid) {
        // Menu bar: the system menu, then File; File's menu holds New Window first.
        const auto menuBar = ax.copyAttribute(ax.applicationElement(pid), "AXMenuBar")->toElement();
        const auto file = ax.copyAttribute(*menuBar, "AXChildren")->toElements()->at(1);
        const auto menu = ax.copyAttribute(file, "AXChildren")->toElements()->first();
        const auto newWindow = ax.copyAttribute(menu, "AXChildren")->toElements()->first();
        return ax.performAction(newWindow, "AXPress").has_value();
    };
    ASSERT_TRUE(pressNewWindow(editorPid));
    ASSERT_EQ(windowCount(editorPid), 2);
    EXPECT_EQ(desktop->windowsOf(editorPid).first()->title, QStringLiteral("Untitled"));

    ASSERT_TRUE(pressNewWindow(browserPid));
    ASSERT_EQ(windowCount(browserPid), 1);
    const auto* browserWindow = desktop->browserWindowFor(desktop->windowsOf(browserPid).first()->number);
    ASSERT_NE(browserWindow, nullptr);
    ASSERT_EQ(browserWindow->tabs.size(), 1);
    EXPECT_EQ(browserWindow->tabs.first().title, QStringLiteral("New Tab"));
    const QString firstTab = browserWindow->tabs.first().id;

    // A second new browser window gets a tab of its own.
    ASSERT_TRUE(pressNewWindow(browserPid));
    const auto* second = desktop->browserWindowFor(desktop->windowsOf(browserPid).first()->number);
    ASSERT_EQ(second->tabs.size(), 1);
    EXPECT_NE(second->tabs.first().id, firstTab);

    // A command the application has no behaviour for changes nothing.
    EXPECT_FALSE(desktop->performMenuCommand(editorPid, QStringLiteral("newFolder")));
    EXPECT_EQ(windowCount(editorPid), 2);
}

TEST_F(SimulatedAppActions, KeyEquivalentsPostedToAProcessRunItsMenuCommand)
{
    auto& keys = desktop->keyEvents();
    const quint64 command = quint64(KeyModifier::Command);
    const quint64 shift = quint64(KeyModifier::Shift);

    // Command-N to the editor, which is not frontmost: its own new window.
    EXPECT_TRUE(keys.postKeyStroke(VirtualKey::N, command, editorPid));
    EXPECT_EQ(windowCount(editorPid), 2);
    // Other modifiers pick another item, or none; N alone is typing.
    keys.postKeyStroke(VirtualKey::N, command | shift, editorPid);
    keys.postKeyStroke(VirtualKey::N, 0, editorPid);
    EXPECT_EQ(windowCount(editorPid), 2);
    // An application without that key equivalent ignores it; a disabled item does nothing.
    keys.postKeyStroke(VirtualKey::N, command, finderPid);
    EXPECT_EQ(windowCount(finderPid), 2);
    installed("com.example.editor").menuBar[0].items[0].isEnabled = false;
    keys.postKeyStroke(VirtualKey::N, command, editorPid);
    EXPECT_EQ(windowCount(editorPid), 2);
}

TEST_F(SimulatedAppActions, TheOpenCommandLaunchesFreshOrNormallyAndCanBeMissing)
{
    auto& open = desktop->openCommand();
    EXPECT_TRUE(run(open.start({"-F", "-a", "/Applications/Notes.app"}, 1s)));
    const auto* notes = desktop->installedApplication(QStringLiteral("com.example.notes"));
    ASSERT_TRUE(notes->isRunning);
    EXPECT_EQ(windowCount(notes->info.pid), 0); // nothing restored
    EXPECT_EQ(desktop->frontmostPid(), notes->info.pid);

    desktop->quit(notes->info.pid);
    EXPECT_TRUE(run(open.start({"-a", "/Applications/Notes.app"}, 1s)));
    notes = desktop->installedApplication(QStringLiteral("com.example.notes"));
    EXPECT_EQ(windowCount(notes->info.pid), 1);

    // Started, but it finds nothing to open.
    EXPECT_TRUE(run(open.start({"-F", "-a", "/Applications/Missing.app"}, 1s)));
    open.setAvailable(false);
    EXPECT_FALSE(run(open.start({"-F", "-a", "/Applications/Editor.app"}, 1s)));
    EXPECT_EQ(open.invocations().size(), 4);
}

TEST_F(SimulatedAppActions, FinderScriptsOpenAndCloseItsWindows)
{
    ScriptRequest request;
    request.targetBundleIdentifier = QStringLiteral("com.apple.finder");
    request.operation = ScriptOperation::finderNewWindow;
    const auto made = run(desktop->scriptRunner().run(request));
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made->startsWith(QStringLiteral("Finder window id ")));
    EXPECT_EQ(windowCount(finderPid), 3);
    EXPECT_EQ(desktop->frontmostPid(), finderPid);

    request.operation = ScriptOperation::finderCloseEveryWindow;
    ASSERT_TRUE(run(desktop->scriptRunner().run(request)).has_value());
    EXPECT_EQ(windowCount(finderPid), 0);
    EXPECT_EQ(windowCount(editorPid), 1);
}

TEST_F(SimulatedAppActions, AnUnansweredScriptEndsOnTheDesktopsScheduler)
{
    desktop->scriptRunner().setUnresponsive(QStringLiteral("com.apple.finder"), true);
    ScriptRequest request;
    request.targetBundleIdentifier = QStringLiteral("com.apple.finder");
    request.operation = ScriptOperation::finderCloseEveryWindow;
    request.timeout = 10s;
    std::optional<ScriptResult> result;
    auto task = [&]() -> QCoro::Task<void> { result = co_await desktop->scriptRunner().run(request); };
    auto running = task();
    scheduler.advance(9999ms);
    EXPECT_FALSE(result.has_value());
    scheduler.advance(1ms);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().kind, ScriptErrorKind::TimedOut);
    EXPECT_EQ(windowCount(finderPid), 2);
}

TEST(SimulatedAppFixture, QuitBehaviourComesFromTheFixture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("desktop.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "quaymark.desktop", "displays": [{"id": 1, "frame": [0, 0, 1440, 900], "primary": true, "spaces": [{"id": 1}]}],
        "applications": [
        {"name": "Editor", "bundleIdentifier": "com.example.editor", "pid": 100, "asksToSaveOnQuit": true, "quitDelay": 1.5}
    ]})");
    file.close();
    const auto state = DesktopFixture::loadFile(path);
    ASSERT_TRUE(state.has_value()) << qPrintable(state.error().message());
    ASSERT_EQ(state->applications.size(), 1);
    EXPECT_TRUE(state->applications.first().asksToSaveOnQuit);
    EXPECT_EQ(state->applications.first().quitDelay, std::optional<Duration>(1500ms));
}

} // namespace
