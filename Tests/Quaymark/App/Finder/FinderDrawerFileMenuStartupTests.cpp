// The file list's context menu as start-up installs it on the demo desktop, over a temporary
// home and temporary application entries: a right click on a file in a column selects it and
// opens the menu, whose Open With lists the entries that open the file. The clicks go through XTest
// on a real X server (FinderDrawerFileMenuOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Views/Finder/FileList/FinderDrawerTableFileActions.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace quaymark {
namespace file_menu_startup_tests {

class FinderDrawerFileMenuOnX11 : public FinderDrawerOnX11Fixture {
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
        if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->close();
        FinderDrawerOnX11Fixture::TearDown();
        m_dataDirs.reset();
        m_dataHome.reset();
    }
    void writeFile(const QString& relative, const QByteArray& text)
    {
        QFile file(home.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QStringList texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            out.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataDirs;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataHome;
};

TEST_F(FinderDrawerFileMenuOnX11, ARightClickOnAFileOpensItsMenuWithTheEntriesThatOpenIt)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerTableView* list = view->entryList(homeName);
    ASSERT_NE(list, nullptr);
    const int notes = int(view->entryNames(homeName).indexOf(QStringLiteral("notes.txt")));
    ASSERT_GE(notes, 0);

    QMenu* menu = rightClickMenu(list->viewport(), list->visualRowRect(notes).center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->state().selectedItemIDs, QSet<QString>{home.filePath(QStringLiteral("notes.txt"))});
    const QStringList shown = texts(menu);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 3), QStringList({"Open", "Open With", "Rename"}));
    EXPECT_EQ(shown.last(), QStringLiteral("Move to Trash"));
    QAction* openWith = menuAction(menu, QStringLiteral("Open With"));
    ASSERT_TRUE(openWith && openWith->menu());
    // The submenu opens under the pointer, as the user rests on its entry.
    ASSERT_TRUE(moveTo(menu, menu->actionGeometry(openWith).center()));
    ASSERT_TRUE(stepUntil([&] { return openWith->menu()->isVisible(); })) << "Open With opened under the pointer";
    const QStringList apps = texts(openWith->menu());
    EXPECT_TRUE(apps.contains(QStringLiteral("Quill Writer"))) << "the temporary entry that lists text/plain";
    EXPECT_FALSE(apps.contains(QStringLiteral("Pixel View"))) << "an entry for other types";

    menu->close();
}

} // namespace file_menu_startup_tests
} // namespace quaymark
