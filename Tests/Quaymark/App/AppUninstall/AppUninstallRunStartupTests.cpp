#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/AppUninstall/AppUninstallRunWiring.hpp"
#include "Quaymark/Services/AppUninstall/AppUninstallTestSupport.hpp"

#include <QDirIterator>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <unistd.h>

// The started program's uninstall runs: the user's own leftovers need no Trash helper; with a
// helper whose daemon is allowed and Full Disk Access in force, the chosen
// leftover goes into the user's own Trash.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class AllowedStartupHelper final : public AppUninstallHelper {
public:
    QCoro::Task<AppUninstallHelperResult> trashItem(QString path) override
    {
        asked.append(path);
        co_return AppUninstallHelperResult{};
    }
    QCoro::Task<bool> checkHealth() override { co_return true; }
    bool isEnabled() const override { return true; }
    QStringList asked;
};

class AppUninstallRunStartup : public DemoDesktopStartup {
protected:
    void runUntilEnded(AppUninstallRun& run, bool& started)
    {
        for (int i = 0; i < 2000; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(10ms);
            if ((started && !run.isDeleting()) || (!started && i > 50))
                return;
            QThread::usleep(500);
        }
    }
};

TEST_F(AppUninstallRunStartup, TheUsersOwnLeftoverGoesIntoTheTrashWithOrWithoutTheHelper)
{
    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    startDelegate();
    ASSERT_TRUE(delegate->didStart());
    ASSERT_NE(delegate->uninstallRuns(), nullptr);
    applyEffectiveFullDiskAccess();

    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString leftover = QDir(dataHome).filePath("org.example.Editor/state.db");
    QDir().mkpath(QFileInfo(leftover).absolutePath());
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("state");
    file.close();
    AppUninstallItem item;
    item.id = item.path = QFileInfo(leftover).absolutePath();
    item.url = QUrl::fromLocalFile(item.path);
    item.risk = AppUninstallRisk::certain;
    item.defaultSelected = true;
    AppUninstallTarget target;
    target.id = QDir(dataHome).filePath("applications/org.example.Editor.desktop");
    target.appURL = QUrl::fromLocalFile(target.id);

    AppUninstallHelper* programHelper = delegate->uninstallRuns()->helper();
    EXPECT_NE(programHelper, nullptr); // the program's client and daemon service stand behind it
    delegate->uninstallRuns()->setHelper(nullptr);
    AppUninstallRun run(target, delegate->uninstallRuns()->environment());
    bool started = false;
    QObject::connect(&run, &AppUninstallRun::changed, [&] { started = started || run.isDeleting(); });
    run.setItems({item});
    run.setSelectedIDs({item.id});
    run.requestUninstall();
    runUntilEnded(run, started);
    // No root helper is needed for what the user may move: the flow lets the press through.
    EXPECT_TRUE(started);
    EXPECT_TRUE(run.didCompleteDeletion());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    QDir(dataHome).rename(QStringLiteral("Trash/files/org.example.Editor"), QStringLiteral("org.example.Editor"));
    QFile::remove(QDir(dataHome).filePath(QStringLiteral("Trash/info/org.example.Editor.trashinfo")));
    ASSERT_TRUE(QFileInfo::exists(leftover));

    AllowedStartupHelper helper;
    delegate->uninstallRuns()->setHelper(&helper);
    AppUninstallRun allowed(target, delegate->uninstallRuns()->environment());
    started = false;
    QObject::connect(&allowed, &AppUninstallRun::changed, [&] { started = started || allowed.isDeleting(); });
    allowed.setItems({item});
    allowed.setSelectedIDs({item.id});
    allowed.requestUninstall();
    runUntilEnded(allowed, started);
    EXPECT_TRUE(started);
    EXPECT_TRUE(allowed.didCompleteDeletion());
    EXPECT_FALSE(QFileInfo::exists(item.path));
    EXPECT_TRUE(helper.asked.isEmpty()); // the user's own folder went straight to the Trash
    EXPECT_TRUE(QFileInfo::exists(QDir(dataHome).filePath("Trash/files/org.example.Editor/state.db")));
    delegate->uninstallRuns()->setHelper(programHelper);
}

TEST_F(AppUninstallRunStartup, ALeftoverTheUserMayNotMoveNamesWhyTheMoveFailedWhenNoHelperIsInstalled)
{
    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    QTemporaryDir sockets;
    // The program's own helper client and bridge, on a socket where no helper listens.
    prepareDelegate = [&](AppDelegate& started) {
        started.useTrashHelperSocket(sockets.filePath(QStringLiteral("helper.sock")), ::geteuid());
    };
    startDelegate();
    ASSERT_TRUE(delegate->didStart());
    ASSERT_NE(delegate->uninstallRuns(), nullptr);
    ASSERT_NE(delegate->uninstallRuns()->helper(), nullptr);
    applyEffectiveFullDiskAccess();

    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString leftover = quaymark::testing::makeUninstallFile(QDir(dataHome).filePath("org.example.Editor/state.db"));
    AppUninstallItem item = quaymark::testing::uninstallItem(QFileInfo(leftover).absolutePath());
    AppUninstallTarget target;
    target.id = QDir(dataHome).filePath("applications/org.example.Editor.desktop");
    target.appURL = QUrl::fromLocalFile(target.id);

    // The direct move is refused as it is for a folder the user may not move.
    auto refusing = std::make_shared<quaymark::testing::UninstallScriptedRecycler>();
    refusing->act = [](const QString&) { return quaymark::testing::UninstallScriptedRecycler::Act::refuse; };
    refusing->refusalErrno = EPERM;
    refusing->refusalText = item.path + QStringLiteral(": Operation not permitted");
    AppUninstallRun::Environment environment = delegate->uninstallRuns()->environment();
    environment.batch.moves.recycler = refusing;
    AppUninstallRun run(target, environment);
    bool started = false;
    QObject::connect(&run, &AppUninstallRun::changed, [&] { started = started || run.isDeleting(); });
    run.setItems({item});
    run.setSelectedIDs({item.id});
    run.requestUninstall();
    runUntilEnded(run, started);
    ASSERT_TRUE(started);
    EXPECT_FALSE(run.isDeleting());
    EXPECT_EQ(refusing->asked, QStringList{item.path});
    ASSERT_EQ(run.failures().size(), 1);
    EXPECT_EQ(run.failures().front().message, QStringLiteral("Couldn't move to Trash: ") + item.path + QStringLiteral(": Operation not permitted"));
    EXPECT_TRUE(QFileInfo::exists(leftover));
}

} // namespace
