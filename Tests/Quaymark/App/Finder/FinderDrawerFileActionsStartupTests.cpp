// The drawer's file actions as start-up installs them on the demo desktop, over a temporary home:
// a duplicate lands beside its file, a trashed file reaches the home's freedesktop Trash with its
// information file and comes back on undo, a new folder with two items keeps the drawer open, and
// the "Move To" menu moves items to a recent target, and an item the Trash refuses shows why.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Views/Finder/FinderDrawerTrashRefusalAlert.hpp"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace quaymark {
namespace file_actions_startup_tests {

class FinderDrawerFileActionsStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        m_previousHome.emplace("HOME");
        m_previousDataHome.emplace("XDG_DATA_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(home.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        loadDemoDesktop();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        finder = &drawers->finder();
        actions = finder->findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        m_previousHome.reset();
        m_previousDataHome.reset();
    }
    // The undo entry of a finished operation is recorded once its result reaches the main thread.
    bool recordsUndoEntries(qsizetype count) const
    {
        QDeadlineTimer deadline(30000);
        while (actions->undoHistory().undoStack().size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return actions->undoHistory().undoStack().size() >= count;
    }
    static bool appears(const QString& path)
    {
        QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(path) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFileInfo::exists(path);
    }

    QTemporaryDir home;
    FinderDrawerController* finder = nullptr;
    FinderDrawerFileActions* actions = nullptr;

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_previousHome;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_previousDataHome;
};

TEST_F(FinderDrawerFileActionsStartupTest, TheInstalledActionsDuplicateTrashAndGatherFiles)
{
    ASSERT_NE(actions, nullptr);

    actions->duplicateURLs({QUrl::fromLocalFile(home.filePath(QStringLiteral("a.txt")))});
    ASSERT_TRUE(appears(home.filePath(QStringLiteral("a 2.txt"))));
    ASSERT_TRUE(recordsUndoEntries(1));

    actions->moveToTrash({FinderDrawerPreviewItem{.url = QUrl::fromLocalFile(home.filePath(QStringLiteral("a 2.txt")))}});
    ASSERT_TRUE(appears(home.filePath(QStringLiteral(".local/share/Trash/files/a 2.txt"))));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Trash/info/a 2.txt.trashinfo"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("a 2.txt"))));
    ASSERT_TRUE(recordsUndoEntries(2));

    FinderDrawerFolder folder;
    folder.id = QStringLiteral("home");
    folder.url = QUrl::fromLocalFile(home.path());
    actions->createFolderWithSelectedItems({FinderDrawerPreviewItem{.url = QUrl::fromLocalFile(home.filePath(QStringLiteral("a.txt")))},
                                            FinderDrawerPreviewItem{.url = QUrl::fromLocalFile(home.filePath(QStringLiteral("b.txt")))}},
                                           folder, folder);
    EXPECT_TRUE(finder->keepsOpenForUserActionOrFocusedResize()) << "the drawer is held open across the work";
    const QString gathered = home.filePath(QStringLiteral("New Folder With Items"));
    ASSERT_TRUE(appears(gathered + QStringLiteral("/b.txt")));
    EXPECT_TRUE(QFileInfo::exists(gathered + QStringLiteral("/a.txt")));

    // Each operation that changed something is one undo entry, in order.
    const QDeadlineTimer deadline(30'000);
    while (actions->undoHistory().undoStack().size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QList<FinderDrawerUndoOperation> operations;
    for (const FinderDrawerUndoEntry& entry : actions->undoHistory().undoStack())
        operations.append(entry.operation);
    EXPECT_EQ(operations, (QList<FinderDrawerUndoOperation>{FinderDrawerUndoOperation::duplicate, FinderDrawerUndoOperation::moveToTrash,
                                                            FinderDrawerUndoOperation::createFolderWithSelectedItems}));
    ASSERT_FALSE(actions->undoHistory().undoStack().isEmpty());
    EXPECT_EQ(actions->undoHistory().undoStack().first().changes.first().destination,
              QUrl::fromLocalFile(home.filePath(QStringLiteral("a 2.txt"))));
}

TEST_F(FinderDrawerFileActionsStartupTest, AnItemTheTrashRefusesShowsWhyAndDeletesAtOnceWhenAsked)
{
    ASSERT_NE(actions, nullptr);
    const QString name = QString(255, QLatin1Char('n'));
    const QString file = home.filePath(name);
    {
        QFile made(file);
        if (!made.open(QIODevice::WriteOnly))
            GTEST_SKIP() << "the temporary folder takes no 255-byte name";
    }
    actions->moveToTrash({FinderDrawerPreviewItem{.name = name, .url = QUrl::fromLocalFile(file)}});

    QMessageBox* alert = nullptr;
    const QDeadlineTimer deadline(30'000);
    while (!alert && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(FinderDrawerTrashRefusalAlert::alertName) && widget->isVisible())
                alert = qobject_cast<QMessageBox*>(widget);
        }
    }
    ASSERT_NE(alert, nullptr) << "the refusal is shown, not only beeped";
    EXPECT_TRUE(alert->text().contains(name));
    EXPECT_TRUE(alert->informativeText().contains(QString::fromLocal8Bit(::strerror(ENAMETOOLONG))));
    EXPECT_TRUE(QFileInfo::exists(file));

    auto* remove = alert->findChild<QPushButton*>(QStringLiteral("deleteImmediately"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    const QDeadlineTimer gone(30'000);
    while (QFileInfo::exists(file) && !gone.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A normal user's file in a folder they may not change: the Trash refuses it, Delete Immediately
// fails too, and that is said on screen with the reason; the file stays. Root changes any folder,
// so this runs as FileActionDenialsAsNormalUser.
TEST_F(FinderDrawerFileActionsStartupTest, AnImmediateDeletionThatFailsSaysWhyAndTheItemStays)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may delete in any folder (runs as FileActionDenialsAsNormalUser)";
    ASSERT_NE(actions, nullptr);
    const QString folder = home.filePath(QStringLiteral("Locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/kept.txt");
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("kept");
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const auto shownAlert = [](const char* name) -> QMessageBox* {
        const QDeadlineTimer deadline(30'000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                    return qobject_cast<QMessageBox*>(widget);
        }
        return nullptr;
    };
    actions->moveToTrash({FinderDrawerPreviewItem{.name = QStringLiteral("kept.txt"), .url = QUrl::fromLocalFile(file)}});
    QMessageBox* refusal = shownAlert(FinderDrawerTrashRefusalAlert::alertName);
    ASSERT_NE(refusal, nullptr) << "the Trash's refusal is shown";
    auto* remove = refusal->findChild<QPushButton*>(QStringLiteral("deleteImmediately"));
    ASSERT_NE(remove, nullptr);
    remove->click();

    QMessageBox* failure = shownAlert(FinderDrawerTrashRefusalAlert::deletionFailureAlertName);
    ASSERT_NE(failure, nullptr) << "a failed deletion is said, not only beeped";
    EXPECT_TRUE(failure->text().contains(QStringLiteral("kept.txt"))) << qPrintable(failure->text());
    EXPECT_EQ(failure->informativeText(), QString::fromLocal8Bit(::strerror(EACCES)));
    EXPECT_TRUE(QFileInfo::exists(file)) << "the file stays";
    failure->close();
}

TEST_F(FinderDrawerFileActionsStartupTest, ARenameRefusedWithoutAFieldShowsWhy)
{
    ASSERT_NE(actions, nullptr);
    actions->rename(FinderDrawerPreviewItem{.name = QStringLiteral("a.txt"), .url = QUrl::fromLocalFile(home.filePath(QStringLiteral("a.txt")))},
                    QStringLiteral("b.txt"));
    QMessageBox* alert = nullptr;
    const QDeadlineTimer deadline(30'000);
    while (!alert && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(FinderDrawerTrashRefusalAlert::renameAlertName) && widget->isVisible())
                alert = qobject_cast<QMessageBox*>(widget);
        }
    }
    ASSERT_NE(alert, nullptr) << "the refusal is on screen";
    EXPECT_TRUE(alert->text().contains(QStringLiteral("b.txt")));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("An item with that name already exists."));
    alert->close();
    QFile kept(home.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a.txt"));
}

TEST_F(FinderDrawerFileActionsStartupTest, TrashThenUndoPutsTheFileBack)
{
    ASSERT_NE(actions, nullptr);
    const QString file = home.filePath(QStringLiteral("a.txt"));
    const QString inTrash = home.filePath(QStringLiteral(".local/share/Trash/files/a.txt"));
    const QString info = home.filePath(QStringLiteral(".local/share/Trash/info/a.txt.trashinfo"));

    actions->moveToTrash({FinderDrawerPreviewItem{.url = QUrl::fromLocalFile(file)}});
    ASSERT_TRUE(recordsUndoEntries(1));
    ASSERT_TRUE(QFileInfo::exists(inTrash));
    ASSERT_TRUE(QFileInfo::exists(info));

    // Undo replays the entry on top of the drawer's stack.
    const FinderDrawerUndoEntry entry = actions->undoHistory().undoStack().last();
    EXPECT_EQ(entry.operation, FinderDrawerUndoOperation::moveToTrash);
    const auto result = FinderDrawerFileOperator::apply(FinderDrawerUndoHistory::replayOrder(entry, FinderDrawerUndoDirection::undo),
                                                        FinderDrawerUndoDirection::undo);

    EXPECT_FALSE(result.didFail);
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "a.txt");
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    EXPECT_FALSE(QFileInfo::exists(info)) << "the information file goes with the item";
}

TEST_F(FinderDrawerFileActionsStartupTest, MoveToARecentTargetMovesTheFileThere)
{
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Archive")));
    const QUrl archive = QUrl::fromLocalFile(home.filePath(QStringLiteral("Archive")));
    actions->move({}, archive);
    EXPECT_EQ(actions->recentMoveTargetURLs(), QList<QUrl>{archive});
    const std::optional<QByteArray> stored = QuaymarkRuntimeStore::shared().data(FinderDrawerRecentMoveTargets::key);
    ASSERT_TRUE(stored.has_value()) << "the target is kept in the runtime store";
    EXPECT_EQ(FinderDrawerRecentMoveTargets::decode(QString::fromUtf8(*stored)), QList<QUrl>{archive});

    actions->chooseMoveTarget({QUrl::fromLocalFile(home.filePath(QStringLiteral("b.txt")))});
    QAction* target = nullptr;
    QMenu* shownMenu = nullptr;
    const QDeadlineTimer shown(30000);
    while (!target && !shown.hasExpired()) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                for (QAction* action : menu->actions())
                    if (action->text() == QStringLiteral("Archive")) {
                        target = action;
                        shownMenu = menu;
                    }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_NE(target, nullptr) << "the menu offers the recent target";
    // Clicked as the user clicks it, which also closes the menu.
    QTest::mouseClick(shownMenu, Qt::LeftButton, {}, shownMenu->actionGeometry(target).center());
    EXPECT_FALSE(OpenMenus::isAnyOpen());

    ASSERT_TRUE(appears(home.filePath(QStringLiteral("Archive/b.txt"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("b.txt"))));
    ASSERT_TRUE(recordsUndoEntries(1));
    EXPECT_EQ(actions->undoHistory().undoStack().last().operation, FinderDrawerUndoOperation::move);
}

} // namespace file_actions_startup_tests
} // namespace quaymark
