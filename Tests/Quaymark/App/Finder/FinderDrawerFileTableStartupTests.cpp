// The Finder drawer's file table as the program shows it on the demo desktop over a temporary
// home: the unfolded columns show the home's rows, a click on a file focuses its column and selects
// the file for the drawer, and the file dragged onto a folder row moves into that folder on disk.
// The clicks and the drag go through XTest on a real X server (FinderDrawerFileTableOnX11 under
// Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// Runs `then` once the table starts a drag (its QDrag is made), inside the loop the drag runs.
struct OnDragStart : QObject {
    OnDragStart(QObject* source, std::function<void()> then)
        : m_source(source)
        , m_then(std::move(then))
    {
        source->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_source && event->type() == QEvent::ChildAdded && m_then)
            QTimer::singleShot(0, this, [this] {
                if (m_then && m_source->findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly))
                    std::exchange(m_then, {})();
            });
        return false;
    }
    QObject* m_source;
    std::function<void()> m_then;
};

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

    // The file dragged through the server onto the folder row, Shift held, and let go there. Qt's
    // drag runs a loop of its own from the move past the drag distance: the hand goes on from
    // inside it.
    // Taken where the row starts a drag (its icon and name), the middle of that stretch.
    const QRect notesRect = table->visualRowRect(1);
    QList<int> takes;
    for (int x = notesRect.left(); x <= notesRect.right(); ++x)
        if (table->isFileDragPoint(1, QPointF(x, notesRect.center().y())))
            takes.append(x);
    ASSERT_FALSE(takes.isEmpty());
    const QPoint onNotes((takes.first() + takes.last()) / 2, notesRect.center().y());
    const QPoint onProjects = table->visualRowRect(0).center();
    std::optional<int> highlighted;
    bool letGo = false;
    const OnDragStart drags(table, [&] {
        if (!moveOnto(table->viewport(), onProjects))
            return;
        highlighted = table->dropTargetRow();
        user.keyboard().pressButton(1, false);
        letGo = true;
    });
    ASSERT_TRUE(moveTo(table->viewport(), onNotes));
    user.keyboard().press(User::keysymShift);
    user.keyboard().pressButton(1, true);
    step();
    // Until the program has the pointer there: a release sent sooner would reach a busy program
    // before its drag began.
    const bool moving = moveOnto(table->viewport(), onProjects);
    if (!letGo)
        user.keyboard().pressButton(1, false);
    user.keyboard().release(User::keysymShift);
    step();
    ASSERT_TRUE(moving);
    ASSERT_TRUE(letGo) << "the move started the file's drag";
    EXPECT_EQ(highlighted, 0) << "the folder row is the drop target under the pointer";
    const QString moved = home.filePath(QStringLiteral("Projects/notes.txt"));
    EXPECT_TRUE(stepUntil([&] { return QFileInfo::exists(moved) && view->entryNames() == QStringList({"Projects"}); }));
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("notes.txt"))));
    QFile content(moved);
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), QByteArray("remember"));
    EXPECT_EQ(view->entryNames(), QStringList({"Projects"})) << "the folder is listed again";
}

} // namespace
} // namespace quaymark
