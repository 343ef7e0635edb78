// The drawer's file actions as start-up installs them on the demo desktop, over a temporary home:
// a duplicate lands beside its file, a trashed file reaches the home's freedesktop Trash with its
// information file and comes back on undo, a new folder with two items keeps the drawer open, and
// an item the Trash refuses shows why; on a real X server, the inspector's "Move To" asks for a
// folder when it knows none and then offers it in its menu, which moves the file there.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerTrashRefusalAlert.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QAbstractItemView>
#include <QMenu>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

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

// On a real X server, every click through XTest where the server shows its target
// (FinderDrawerFileActionsStartupOnX11 under Xvfb): the files drawer unfolded, a file clicked and
// the inspector's Move To clicked.
class FinderDrawerMoveToOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(home.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Archive")));
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(top))
                dialog->reject();
        FinderDrawerOnX11Fixture::TearDown();
    }
    // The file of that name clicked in the focused folder's list, the inspector shown by its
    // toggle if it is off, and its Move To clicked; whether the clicks reached them.
    bool clickMoveToFor(FinderDrawerViewWidget* view, const QString& name)
    {
        // A click on the file already selected would start its rename.
        const bool selected = view->state().selectedItemIDs == QSet<QString>{home.filePath(name)};
        // The list found anew when the program built it again (a listing that came in).
        const auto row = [&]() -> QWidget* {
            FinderDrawerTableView* list = view->entryList();
            return list && view->entryNames().contains(name) ? list->viewport() : nullptr;
        };
        if (!selected && !anew(row, [&](QWidget* viewport) {
                auto* list = qobject_cast<FinderDrawerTableView*>(viewport->parentWidget());
                return list && click(viewport, list->visualRowRect(int(view->entryNames().indexOf(name))).center());
            }))
            return false;
        FinderDrawerPreviewPane* pane = view->previewPane();
        if (!pane)
            return false;
        if (!pane->isVisible() && (!click(view->previewToggle()) || !stepUntil([&] { return pane->isVisible(); })))
            return false;
        // The pane builds its rows again as the file's facts come in: the button found anew.
        return click([&]() -> QWidget* {
            auto* button = pane->findChild<QWidget*>(QStringLiteral("finderPreviewMoveTo"));
            return button && button->isVisible() ? button : nullptr;
        });
    }
    // The undo entry of a finished operation is recorded once its result reaches the main thread.
    bool recordsUndoEntries(FinderDrawerFileActions& actions, qsizetype count)
    {
        return stepUntil([&] { return actions.undoHistory().undoStack().size() >= count; });
    }
    static bool appears(const QString& path)
    {
        const QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(path) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFileInfo::exists(path);
    }
};

TEST_F(FinderDrawerMoveToOnX11, MoveToARecentTargetMovesTheFileThere)
{
    auto* actions = drawers->finder().findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
    ASSERT_NE(actions, nullptr);
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerTableView* column = view->entryList(homeName);
    ASSERT_NE(column, nullptr);
    const int first = int(view->entryNames(homeName).indexOf(QStringLiteral("a.txt")));
    ASSERT_GE(first, 0);
    // The click focuses the home folder, whose list then holds its rows.
    ASSERT_TRUE(click(column->viewport(), column->visualRowRect(first).center()));
    ASSERT_TRUE(stepUntil([&] { return view->entryNames().contains(QStringLiteral("a.txt")); }));
    // The program's clock held while the hand is out of the drawer: it stays open meanwhile.
    stepTime = std::chrono::milliseconds(0);

    // With no recent target, Move To asks for the folder: Archive chosen in the dialog.
    ASSERT_TRUE(clickMoveToFor(view, QStringLiteral("a.txt")));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QFileDialog*>(top); candidate && candidate->isVisible())
                dialog = candidate;
        return dialog != nullptr;
    })) << "with no recent target the click asks for the folder";
    const QPointer<QFileDialog> open(dialog);
    // The dialog shows its folder as a list or as a table of details.
    QAbstractItemView* folders = nullptr;
    for (const char* name : {"listView", "treeView"})
        if (auto* candidate = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name)); candidate && candidate->isVisible())
            folders = candidate;
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(folders && model);
    const QString archivePath = home.filePath(QStringLiteral("Archive"));
    // The dialog lists its folder off the main thread; a listing that lands after the choice takes
    // it back: chosen again then, as a user would.
    for (int attempt = 0; attempt < 3 && open && open->isVisible(); ++attempt) {
        QModelIndex archive;
        ASSERT_TRUE(stepUntil([&] {
            archive = model->index(archivePath);
            return archive.isValid() && folders->visualRect(archive).isValid();
        })) << "the dialog lists Archive";
        ASSERT_TRUE(user.clickOn(folders->viewport(), folders->visualRect(archive).center()));
        QPushButton* accept = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Move"))
                accept = button;
        ASSERT_NE(accept, nullptr);
        ASSERT_TRUE(stepUntil([&] { return accept->isEnabled(); }));
        ASSERT_TRUE(user.clickOn(accept, accept->rect().center()));
        stepUntil([&] { return !open || !open->isVisible(); });
    }
    ASSERT_TRUE(!open || !open->isVisible()) << "the Move button's click closed the dialog";
    ASSERT_TRUE(appears(home.filePath(QStringLiteral("Archive/a.txt"))));
    const QUrl archive = QUrl::fromLocalFile(archivePath);
    EXPECT_EQ(actions->recentMoveTargetURLs(), QList<QUrl>{archive});
    const std::optional<QByteArray> stored = QuaymarkRuntimeStore::shared().data(FinderDrawerRecentMoveTargets::key);
    ASSERT_TRUE(stored.has_value()) << "the target is kept in the runtime store";
    EXPECT_EQ(FinderDrawerRecentMoveTargets::decode(QString::fromUtf8(*stored)), QList<QUrl>{archive});
    ASSERT_TRUE(recordsUndoEntries(*actions, 1));

    // Now Move To offers the recent target: clicked as the user clicks it, which closes the menu.
    ASSERT_TRUE(stepUntil([&] { return !view->entryNames().contains(QStringLiteral("a.txt")); })) << "the list was read again";
    ASSERT_TRUE(clickMoveToFor(view, QStringLiteral("b.txt")));
    QMenu* menu = shownMenu();
    ASSERT_NE(menu, nullptr) << "the menu offers the recent target";
    ASSERT_NE(menuAction(menu, QStringLiteral("Archive")), nullptr) << "the menu offers the recent target";
    ASSERT_TRUE(choose(menu, QStringLiteral("Archive")));
    EXPECT_TRUE(stepUntil([] { return !OpenMenus::isAnyOpen(); }));

    ASSERT_TRUE(appears(home.filePath(QStringLiteral("Archive/b.txt"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("b.txt"))));
    ASSERT_TRUE(recordsUndoEntries(*actions, 2));
    EXPECT_EQ(actions->undoHistory().undoStack().last().operation, FinderDrawerUndoOperation::move);
}

} // namespace file_actions_startup_tests
} // namespace quaymark

