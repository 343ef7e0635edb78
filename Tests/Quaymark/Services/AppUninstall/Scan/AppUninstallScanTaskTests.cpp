#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanTask.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include "Quaymark/Services/AppUninstall/Scan/AppUninstallFakeTree.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>

using namespace quaymark;

TEST(AppUninstallScanTask, ScansOffTheMainThreadAndHandsUpdatesBack)
{
    AppUninstallFakeTree tree;
    const QString entry = AppUninstallFakeTree::file(tree.roots.dataHome + QStringLiteral("/applications/org.example.Editor.desktop"), 0,
                                                     "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    const QString config = AppUninstallFakeTree::folder(tree.roots.configHome + QStringLiteral("/org.example.Editor"));
    LaunchpadAppInfo app;
    app.name = QStringLiteral("Editor");
    app.bundleIdentifier = QStringLiteral("org.example.Editor");
    app.appURL = QUrl::fromLocalFile(entry);

    auto stageThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    AppUninstallScanStages stages = AppUninstallScanner::defaultStages();
    stages.append({QStringLiteral("test.thread"), QStringLiteral("Thread"),
                   [stageThread](const AppUninstallScanner&, AppUninstallCollector&) { stageThread->store(QThread::currentThread()); }});
    AppUninstallScanTask task(AppUninstallTarget(app), tree.roots, stages);
    QList<AppUninstallScanUpdate> updates;
    QObject::connect(&task, &AppUninstallScanTask::updated, [&](const AppUninstallScanUpdate& update) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        updates.append(update);
    });
    task.start();
    EXPECT_TRUE(task.isRunning());
    ASSERT_TRUE(waitUntil([&] { return !updates.isEmpty() && updates.last().isFinished; }, 30000));
    EXPECT_FALSE(task.isRunning());
    EXPECT_NE(stageThread->load(), qApp->thread());
    ASSERT_EQ(updates.size(), int(stages.size()) + 2) << "stage 0, every stage, and the finished update";
    const AppUninstallScanUpdate& last = updates.last();
    ASSERT_TRUE(last.target.has_value());
    EXPECT_EQ(last.target->executableName, QStringLiteral("editor"));
    QStringList paths;
    for (const AppUninstallItem& item : last.items)
        paths.append(item.path);
    EXPECT_EQ(paths, (QStringList{entry, config}));
}

TEST(AppUninstallScanTask, NothingArrivesAfterCancel)
{
    AppUninstallFakeTree tree;
    LaunchpadAppInfo app;
    app.name = QStringLiteral("Editor");
    app.appURL = QUrl::fromLocalFile(tree.home(QStringLiteral("/editor.desktop")));
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto reached = std::make_shared<std::atomic<bool>>(false);
    AppUninstallScanTask task(AppUninstallTarget(app), tree.roots,
                              {{QStringLiteral("test.block"), QStringLiteral("Block"),
                                [release, reached](const AppUninstallScanner&, AppUninstallCollector&) {
                                    reached->store(true);
                                    while (!release->load())
                                        QThread::msleep(1);
                                }}});
    int received = 0;
    QObject::connect(&task, &AppUninstallScanTask::updated, [&](const AppUninstallScanUpdate&) { ++received; });
    task.start();
    ASSERT_TRUE(waitUntil([&] { return reached->load(); }, 30000));
    const int before = received;
    task.cancel();
    release->store(true);
    // Held here and by the task's own stages once the worker has let its copy go.
    ASSERT_TRUE(waitUntil([&] { return release.use_count() == 2; }, 30000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(received, before);
    EXPECT_FALSE(task.isRunning());
}
