// Shortcuts launched through the started program's central state on the demo desktop: an
// application shortcut brings a running demo application to the front or starts one that is not
// running, a folder shortcut opens the folder through the desktop, a missing file opens nothing.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/App/OpenedURLCatcher.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace shortcut_launch_startup_test {

const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
const QString calculator = QStringLiteral("com.apple.calculator");

ShortcutItem shortcut(const QString& value, ShortcutKind kind)
{
    ShortcutItem item = ShortcutItem::empty();
    item.title = QStringLiteral("Shortcut");
    item.value = value;
    item.kind = kind;
    return item;
}

class ShortcutLaunchStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString&) { desktopURLs << url; });
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    // The handler look-up runs on a worker: real time passes as well as the program's.
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return done();
    }
    QString frontmost() const
    {
        const auto front = platform.workspace->frontmostApplication();
        return front ? front->bundleIdentifier : QString();
    }
    bool runs(const QString& bundleIdentifier) const
    {
        for (const auto& application : platform.workspace->runningApplications()) {
            if (application.bundleIdentifier == bundleIdentifier)
                return true;
        }
        return false;
    }

    QTemporaryDir folder;
    OpenedURLCatcher opened;
    AppState* state = nullptr;
    QList<QUrl> desktopURLs;
};

TEST_F(ShortcutLaunchStartup, ApplicationShortcutsActivateOrStartDemoApplications)
{
    ASSERT_TRUE(runs(slack));
    ASSERT_FALSE(runs(calculator));
    if (frontmost() == slack) {
        state->launch(shortcut(QStringLiteral("/Applications/Visual Studio Code.app"), ShortcutKind::app));
        ASSERT_TRUE(settleUntil([&] { return frontmost() != slack; }));
    }

    state->launch(shortcut(QStringLiteral("/Applications/Slack.app"), ShortcutKind::app));
    EXPECT_TRUE(settleUntil([&] { return frontmost() == slack; })) << frontmost().toStdString();

    state->launch(shortcut(QStringLiteral("  /System/Applications/Calculator.app\n"), ShortcutKind::app));
    EXPECT_TRUE(settleUntil([&] { return runs(calculator) && frontmost() == calculator; })) << frontmost().toStdString();
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST_F(ShortcutLaunchStartup, AFolderShortcutOpensTheFolderAndAMissingFileNothing)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("Projects"));
    const QUrl projects = QUrl::fromLocalFile(folder.filePath("Projects"));

    state->launch(shortcut(folder.filePath("gone.txt"), ShortcutKind::scheme));
    state->launch(shortcut(folder.filePath("Projects"), ShortcutKind::url));
    ASSERT_TRUE(settleUntil([&] { return !opened.urls.isEmpty(); }));
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.urls, QList<QUrl>{projects});
    EXPECT_TRUE(desktopURLs.isEmpty());
}

} // namespace shortcut_launch_startup_test
