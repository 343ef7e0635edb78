// Copy, paste, undo and redo as start-up installs them on the demo desktop over a temporary home:
// "Copy" in a column's menu puts the file on the clipboard, the paste into the same column makes
// "notes 2.txt" and selects it, undo sends that copy to the home's Trash and redo makes it again,
// each time with the column listed anew; a drop on a folder of the column moves through the same
// flow. The clicks go through XTest on a real X server (FinderDrawerUndoOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "App/Finder/FinderDrawerFileOperationsWiring.hpp"
#include "Files/FileClipboardFormats.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListHost.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <functional>

namespace quaymark {
namespace undo_startup_tests {

// A home with a file and a folder, over the started program (offscreen, or on a real X server).
template <class Started>
class UndoHome : public Started {
protected:
    using Started::home;
    using Started::settle;
    void prepareHome() override
    {
        m_dataHome.emplace("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
        QFile file(home.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Box")));
    }
    void TearDown() override
    {
        if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->close();
        Started::TearDown();
        m_dataHome.reset();
    }
    bool eventually(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(30000);
        while (!condition() && !deadline.hasExpired()) {
            settle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataHome;
};
using FinderDrawerUndoStartupTest = UndoHome<FinderDrawerStartupFixture>;
using FinderDrawerUndoOnX11 = UndoHome<FinderDrawerOnX11Fixture>;

TEST_F(FinderDrawerUndoOnX11, ACopyPastedInAColumnIsUndoneToTheTrashAndRedone)
{
    FinderDrawerController& finder = drawers->finder();
    FinderDrawerFileOperationFlow* flow = FinderDrawerFileOperationsWiring::flow(finder);
    ASSERT_NE(flow, nullptr);
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString column = QFileInfo(home.path()).fileName();
    FinderDrawerTableView* list = view->entryList(column);
    ASSERT_NE(list, nullptr);
    const int notes = int(view->entryNames(column).indexOf(QStringLiteral("notes.txt")));
    ASSERT_GE(notes, 0);

    // "Copy" clicked in the file's menu.
    QMenu* menu = rightClickMenu(list->viewport(), list->visualRowRect(notes).center());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose(menu, QStringLiteral("Copy")));
    const auto clipboardFiles = [] {
        return platform::FileClipboardFormats::fileURLs(QGuiApplication::clipboard()->mimeData());
    };
    ASSERT_TRUE(stepUntil([&] { return !clipboardFiles().isEmpty(); }))
        << "the click on Copy put the file on the clipboard";
    const QList<QUrl> copied = clipboardFiles();
    ASSERT_EQ(copied, QList<QUrl>{QUrl::fromLocalFile(home.filePath(QStringLiteral("notes.txt")))});

    // The paste into the column (the program's call: the case is the undo's): a copy under the
    // next free name, selected once listed.
    const QString pasted = home.filePath(QStringLiteral("notes 2.txt"));
    flow->performFileOperation(copied, QUrl::fromLocalFile(home.path()), FinderDrawerFileOperator::kCopyOperation, true);
    ASSERT_TRUE(eventually([&] { return view->entryNames(column).contains(QStringLiteral("notes 2.txt")); }));
    EXPECT_TRUE(eventually([&] { return view->state().selectedItemIDs.contains(pasted); })) << "the paste selects its copy";
    ASSERT_EQ(flow->history().undoStack().size(), 1);
    EXPECT_EQ(flow->history().undoStack().last().operation, FinderDrawerUndoOperation::copy);

    flow->undoLastFileOperation();
    ASSERT_TRUE(eventually([&] { return !view->entryNames(column).contains(QStringLiteral("notes 2.txt")); }));
    EXPECT_FALSE(QFileInfo::exists(pasted));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Trash/files/notes 2.txt"))))
        << "an undone copy goes to the Trash";
    ASSERT_TRUE(eventually([&] { return flow->canRedo(); }));
    EXPECT_TRUE(flow->history().undoStack().isEmpty());

    flow->redoLastFileOperation();
    ASSERT_TRUE(eventually([&] { return view->entryNames(column).contains(QStringLiteral("notes 2.txt")); }));
    QFile again(pasted);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("notes"));
    EXPECT_TRUE(eventually([&] { return flow->canUndo(); }));
    EXPECT_TRUE(flow->history().redoStack().isEmpty());

    // A drop on a folder of the column moves the copy there through the same flow.
    const QString boxed = home.filePath(QStringLiteral("Box/notes 2.txt"));
    view->fileLists().performFileOperation({QUrl::fromLocalFile(pasted)}, QUrl::fromLocalFile(home.filePath(QStringLiteral("Box"))), false);
    ASSERT_TRUE(eventually([&] { return !view->entryNames(column).contains(QStringLiteral("notes 2.txt")); }));
    EXPECT_TRUE(QFileInfo::exists(boxed));
    ASSERT_EQ(flow->history().undoStack().size(), 2);
    EXPECT_EQ(flow->history().undoStack().last().operation, FinderDrawerUndoOperation::move);

    // Trash, undo (put back) and redo (back into the Trash with its information file).
    auto* actions = finder.findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
    ASSERT_NE(actions, nullptr);
    const QString infoFolder = home.filePath(QStringLiteral(".local/share/Trash/info/"));
    actions->moveToTrash({FinderDrawerPreviewItem{.url = QUrl::fromLocalFile(boxed)}});
    ASSERT_TRUE(eventually([&] { return flow->history().undoStack().size() == 3; }));
    EXPECT_EQ(flow->history().undoStack().last().operation, FinderDrawerUndoOperation::moveToTrash);
    const QUrl inTrash = flow->history().undoStack().last().changes.first().destination;
    EXPECT_TRUE(QFileInfo::exists(inTrash.toLocalFile()));
    const QString trashedInfo = infoFolder + inTrash.fileName() + QStringLiteral(".trashinfo");
    EXPECT_TRUE(QFileInfo::exists(trashedInfo));
    flow->undoLastFileOperation();
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(boxed); }));
    EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(trashedInfo); })) << "put back removes the information file";
    ASSERT_TRUE(eventually([&] { return flow->canRedo(); }));
    flow->redoLastFileOperation();
    ASSERT_TRUE(eventually([&] { return !QFileInfo::exists(boxed); }));
    ASSERT_TRUE(eventually([&] { return flow->canUndo(); }));
    const FinderDrawerFileChange retrashed = flow->history().undoStack().last().changes.first();
    EXPECT_TRUE(QFileInfo::exists(retrashed.destination.toLocalFile()));
    QFile info(infoFolder + retrashed.destination.fileName() + QStringLiteral(".trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << "a redone Trash move leaves no item without its information";
    EXPECT_TRUE(info.readAll().contains("Box/notes%202.txt"));
}

// Many files trashed at once come back in one undo: the Trash takes them and puts them back as a
// batch, each with its information file written and removed.
TEST_F(FinderDrawerUndoStartupTest, ManyFilesTrashedTogetherComeBackInOneUndo)
{
    FinderDrawerController& finder = drawers->finder();
    FinderDrawerFileOperationFlow* flow = FinderDrawerFileOperationsWiring::flow(finder);
    ASSERT_NE(flow, nullptr);
    scheduler.advance(std::chrono::seconds(4));
    settle();
    auto* actions = finder.findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Many")));
    QList<FinderDrawerPreviewItem> items;
    QStringList paths;
    for (int i = 0; i < platform::FreedesktopTrash::concurrentBatch * 2; ++i) {
        const QString path = home.filePath(QStringLiteral("Many/page-%1.txt").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        paths.append(path);
        items.append(FinderDrawerPreviewItem{.url = QUrl::fromLocalFile(path)});
    }
    const QDir trashInfo(home.filePath(QStringLiteral(".local/share/Trash/info")));

    actions->moveToTrash(items);
    ASSERT_TRUE(eventually([&] { return flow->history().undoStack().size() == 1; }));
    EXPECT_EQ(flow->history().undoStack().last().operation, FinderDrawerUndoOperation::moveToTrash);
    EXPECT_EQ(flow->history().undoStack().last().changes.size(), paths.size());
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Many"))).isEmpty());
    EXPECT_EQ(trashInfo.entryList(QDir::Files).size(), paths.size());

    flow->undoLastFileOperation();
    ASSERT_TRUE(eventually([&] { return flow->canRedo(); }));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << paths[i].toStdString();
        EXPECT_EQ(file.readAll(), QByteArray::number(i));
    }
    EXPECT_TRUE(trashInfo.entryList(QDir::Files).isEmpty()) << "each put back removes its information file";
}

} // namespace undo_startup_tests
} // namespace quaymark
