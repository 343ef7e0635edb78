// The Finder drawer's file table as the program shows it on the demo desktop over a temporary
// home: the unfolded columns show the home's rows, a click on a file focuses its column and selects
// the file for the drawer, and a file dropped on a folder row moves into that folder on disk. The
// clicks go through XTest on a real X server (FinderDrawerFileTableOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Views/Finder/FileList/FinderDrawerFileDropRules.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderDrawerFileTableOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects")));
        QFile notes(home.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("remember");
        notes.close();
    }
};

TEST_F(FinderDrawerFileTableOnX11, RowsShowAClickSelectsAndAFileDroppedOnAFolderRowMovesThere)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_EQ(view->entryNames(homeName), QStringList({"Projects", "notes.txt"}));
    FinderDrawerTableView* table = view->entryList(homeName);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());

    // A click on the file's row (away from its name) selects it for the drawer and, with no
    // column focused yet, focuses the drawer on that column.
    const QRect notesRow = table->visualRowRect(1);
    ASSERT_TRUE(click(table->viewport(), QPoint(notesRow.right() - 10, notesRow.center().y())));
    ASSERT_TRUE(stepUntil([&] { return !view->state().selectedItemIDs.isEmpty(); }));
    EXPECT_EQ(view->state().selectedItemIDs, QSet<QString>({home.filePath(QStringLiteral("notes.txt"))}));
    EXPECT_EQ(view->state().selection, QList<QUrl>({QUrl::fromLocalFile(home.filePath(QStringLiteral("notes.txt")))}));
    EXPECT_EQ(view->focusedTitle(), homeName);
    EXPECT_TRUE(view->columnTitles().isEmpty());
    table = view->entryList();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->selectedRows(), (FinderDrawerRowSet{1})) << "the table shows the drawer's selection after its redraw";

    // The file dropped with Shift on the folder row moves there (Qt's drag runs a loop of its own
    // that a hand in this thread cannot move on, so the drop's events are the program's own).
    QMimeData mime;
    mime.setData(FinderDrawerFileDropRules::uriListMimeType,
                 FinderDrawerFileDropRules::uriList({QUrl::fromLocalFile(home.filePath(QStringLiteral("notes.txt")))}));
    const QPoint onProjects = table->visualRowRect(0).center();
    QDragEnterEvent enter(onProjects, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    QDragMoveEvent move(onProjects, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(table->viewport(), &move);
    EXPECT_EQ(table->dropTargetRow(), 0);
    QDropEvent dropped(onProjects, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(table->viewport(), &dropped);
    const QString moved = home.filePath(QStringLiteral("Projects/notes.txt"));
    QElapsedTimer waited;
    waited.start();
    while ((!QFileInfo::exists(moved) || view->entryNames() != QStringList({"Projects"})) && waited.elapsed() < 20000) {
        settle();
        QTest::qWait(20);
    }
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("notes.txt"))));
    QFile content(moved);
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), QByteArray("remember"));
    EXPECT_EQ(view->entryNames(), QStringList({"Projects"})) << "the folder is listed again";
}

} // namespace
} // namespace quaymark
