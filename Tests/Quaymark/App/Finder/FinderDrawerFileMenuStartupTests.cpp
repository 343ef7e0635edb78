// The file list's context menu as start-up installs it on the demo desktop, over a temporary
// home and temporary application entries: a right click on a file in a column selects it and
// opens the menu, whose Open With lists the entries that open the file.
#include "FinderDrawerStartupFixture.hpp"

#include "Views/Finder/FileList/FinderDrawerTableFileActions.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace quaymark {
namespace file_menu_startup_tests {

class FinderDrawerFileMenuStartupTest : public FinderDrawerStartupFixture {
protected:
    void prepareHome() override
    {
        m_dataDirs.emplace("XDG_DATA_DIRS");
        m_dataHome.emplace("XDG_DATA_HOME");
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("apps/applications")));
        writeFile(QStringLiteral("apps/applications/quill.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Quill Writer\nExec=quill %F\nMimeType=text/plain;\n");
        writeFile(QStringLiteral("apps/applications/pixel.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Pixel View\nExec=pixel %U\nMimeType=image/png;\n");
        writeFile(QStringLiteral("notes.txt"), "notes");
        // The temporary entries first; the system's folders stay, where the type database lives.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(home.filePath(QStringLiteral("apps"))) + ":/usr/local/share:/usr/share");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    }
    void TearDown() override
    {
        FinderDrawerStartupFixture::TearDown();
        m_dataDirs.reset();
        m_dataHome.reset();
    }
    void writeFile(const QString& relative, const QByteArray& text)
    {
        QFile file(home.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QMenu* openMenu()
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible())
                return menu;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return nullptr;
    }
    static QStringList texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            out.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }
    static QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* candidate : menu->actions())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataDirs;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataHome;
};

TEST_F(FinderDrawerFileMenuStartupTest, ARightClickOnAFileOpensItsMenuWithTheEntriesThatOpenIt)
{
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    showFiles();
    ASSERT_TRUE(finder.isVisible());
    auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->unfoldButton(), Qt::LeftButton);
    settle();
    // The unfold's animation runs its 1.3 s.
    scheduler.advance(std::chrono::milliseconds(1400));
    settle();
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerTableView* list = view->entryList(homeName);
    ASSERT_NE(list, nullptr);
    const int notes = int(view->entryNames(homeName).indexOf(QStringLiteral("notes.txt")));
    ASSERT_GE(notes, 0);

    // As the window system sends a right click: the press, then the context-menu event.
    const QPoint at = list->visualRowRect(notes).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->state().selectedItemIDs, QSet<QString>{home.filePath(QStringLiteral("notes.txt"))});
    const QStringList shown = texts(menu);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 3), QStringList({"Open", "Open With", "Rename"}));
    EXPECT_EQ(shown.last(), QStringLiteral("Move to Trash"));
    QAction* openWith = action(menu, QStringLiteral("Open With"));
    ASSERT_TRUE(openWith && openWith->menu());
    const QStringList apps = texts(openWith->menu());
    EXPECT_TRUE(apps.contains(QStringLiteral("Quill Writer"))) << "the temporary entry that lists text/plain";
    EXPECT_FALSE(apps.contains(QStringLiteral("Pixel View"))) << "an entry for other types";

    menu->close();
}

} // namespace file_menu_startup_tests
} // namespace quaymark
