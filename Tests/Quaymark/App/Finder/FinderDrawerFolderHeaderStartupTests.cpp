// The folder headers in the program on the demo desktop over a temporary home: a column's menu
// creates a file from a template and opens its name for editing; the focused menu's Undo follows
// the undo history; the recent-location column's menu deletes and clears the history; the focused
// bar goes back, and the menu forward again. Every click goes through XTest on a real X server
// (FinderDrawerFolderHeaderOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace folder_header_startup_tests {

class FinderDrawerFolderHeaderOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        m_dataHome.emplace("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects/Quaymark")));
        QFile plan(home.filePath(QStringLiteral("Projects/Quaymark/plan.md")));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        QFile notes(home.filePath(QStringLiteral("Projects/notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("notes");
    }
    void TearDown() override
    {
        if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->close();
        FinderDrawerOnX11Fixture::TearDown();
        m_dataHome.reset();
    }
    bool settleUntil(const std::function<bool()>& done) { return stepUntil(done); }
    static FinderDrawerFolderHeader* header(QWidget* scope)
    {
        return scope ? scope->findChild<FinderDrawerFolderHeader*>() : nullptr;
    }
    static FinderDrawerFolderHeader* focusedHeader(FinderDrawerViewWidget* view)
    {
        for (FinderDrawerFolderHeader* candidate : view->findChildren<FinderDrawerFolderHeader*>())
            if (candidate->isVisible() && candidate->variant() == FinderDrawerFolderHeader::TitleVariant::focusedNavigation)
                return candidate;
        return nullptr;
    }
    // The pointer onto the header (left of its buttons), then onto its menu button, and the
    // button's press, as the user does: the menu it opens on the press, once the button is let
    // go. The header is found anew for each move, and the hand starts over when the program built
    // the columns again under it (a listing that changed on disk).
    QMenu* pressMenuButton(const std::function<FinderDrawerFolderHeader*()>& find)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            FinderDrawerFolderHeader* header = nullptr;
            if (!stepUntil([&] { return (header = find()); }))
                return nullptr;
            if (!moveTo(header, QPoint(40, header->height() / 2)))
                continue;
            QToolButton* button = nullptr;
            if (!stepUntil([&] {
                    header = find();
                    button = header ? header->menuButton() : nullptr;
                    return button && button->isVisible();
                }))
                return nullptr;
            if (!moveTo(button, button->rect().center()))
                continue;
            user.keyboard().pressButton(1, true);
            QMenu* menu = shownMenu();
            user.keyboard().pressButton(1, false);
            step();
            return menu;
        }
        return nullptr;
    }
    static QAction* action(QMenu* menu, const QString& text) { return menuAction(menu, text); }
    static QStringList texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* entry : menu->actions())
            out.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
        return out;
    }
    // Opens Projects from the home column.
    bool openProjects(FinderDrawerViewWidget* view)
    {
        const QString homeName = QFileInfo(home.path()).fileName();
        FinderDrawerTableView* list = view->entryList(homeName);
        const int row = int(view->entryNames(homeName).indexOf(QStringLiteral("Projects")));
        if (!list || row < 0)
            return false;
        return click(list->viewport(), list->visualRowRect(row).center())
               && settleUntil([&] {
                      return view->focusedTitle() == QStringLiteral("Projects") && focusedHeader(view);
                  });
    }

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataHome;
};

TEST_F(FinderDrawerFolderHeaderOnX11, NewFromATemplateSelectsTheFileAndOpensItsNameForEditing)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerFolderHeader* homeHeader = header(view->column(homeName));
    ASSERT_NE(homeHeader, nullptr);
    EXPECT_FALSE(homeHeader->menuButton()->isVisible()) << "not hovered yet";
    QMenu* menu = pressMenuButton([&] { return header(view->column(homeName)); });
    ASSERT_NE(menu, nullptr) << "the press opens the menu";
    EXPECT_EQ(texts(menu), QStringList({"New in This Folder", "Sort", "-", "Show in Finder", "-", "Add Folder",
                                        "Remove from Dizad Ezozer"}));
    QAction* newMenu = action(menu, QStringLiteral("New in This Folder"));
    ASSERT_TRUE(newMenu && newMenu->menu());
    ASSERT_NE(action(newMenu->menu(), QStringLiteral("New TXT File")), nullptr)
        << texts(newMenu->menu()).join(u", ").toStdString();
    ASSERT_TRUE(chooseInSubmenu(menu, QStringLiteral("New in This Folder"), QStringLiteral("New TXT File")));

    FinderDrawerView& state = view->state();
    ASSERT_TRUE(settleUntil([&] { return state.pendingRenameItemID.has_value() || !state.selectedItemIDs.isEmpty(); }));
    QString created;
    for (const QString& name : QDir(home.path()).entryList(QDir::Files))
        if (name.endsWith(QStringLiteral(".txt")))
            created = name;
    ASSERT_FALSE(created.isEmpty()) << "the file is written in the column's folder";
    EXPECT_TRUE(settleUntil([&] { return view->entryNames(homeName).contains(created); }));
    const QString createdPath = home.filePath(created);
    EXPECT_EQ(state.selectedItemIDs, QSet<QString>{createdPath}) << "the new file is selected";
    // The list takes the armed rename: the drawer's mark is cleared and the name opens in place.
    QLineEdit* renameField = nullptr;
    EXPECT_TRUE(settleUntil([&] {
        renameField = view->findChild<QLineEdit*>(QStringLiteral("finderDrawerInlineRename"));
        return !state.pendingRenameItemID && renameField && renameField->isVisible() && renameField->text() == created;
    })) << "and its name is open for editing";
    EXPECT_EQ(state.selectedItemIDs, QSet<QString>{createdPath}) << "the file stays selected while its name is edited";
    EXPECT_TRUE(drawers->finder().isVisible()) << "without Open After Creating the drawer stays";
    const QList<FinderDrawerRecentAccessEntry> recent = state.recentAccessEntries();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(QFileInfo(recent.first().path).canonicalFilePath(), QDir(home.path()).canonicalPath())
        << "the folder is the newest recent location";
}

TEST_F(FinderDrawerFolderHeaderOnX11, WithOpenAfterCreatingANewFolderIsSelectedThenOpened)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    FinderDrawerView& state = view->state();
    QList<QUrl> opened;
    std::optional<QString> renameMarkWhenOpened;
    state.openURLs = [&](const QList<QUrl>& urls) {
        opened += urls;
        renameMarkWhenOpened = state.pendingRenameItemID;
    };
    state.opensCreatedFileAfterCreation = true;
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerFolderHeader* homeHeader = header(view->column(homeName));
    ASSERT_NE(homeHeader, nullptr);
    QMenu* menu = pressMenuButton([&] { return header(view->column(homeName)); });
    QAction* newMenu = action(menu, QStringLiteral("New in This Folder"));
    ASSERT_TRUE(newMenu && newMenu->menu());
    QAction* toggle = action(newMenu->menu(), QStringLiteral("Open After Creating"));
    ASSERT_TRUE(toggle && toggle->isChecked()) << "the switch shows the setting";
    ASSERT_NE(action(newMenu->menu(), QStringLiteral("New Folder")), nullptr)
        << texts(newMenu->menu()).join(u", ").toStdString();
    ASSERT_TRUE(chooseInSubmenu(menu, QStringLiteral("New in This Folder"), QStringLiteral("New Folder")));

    ASSERT_TRUE(settleUntil([&] { return !opened.isEmpty(); })) << "a new folder is opened too";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened.first().toLocalFile()).isDir());
    EXPECT_EQ(QFileInfo(opened.first().toLocalFile()).dir().canonicalPath(), QDir(home.path()).canonicalPath());
    ASSERT_TRUE(renameMarkWhenOpened.has_value());
    EXPECT_EQ(*renameMarkWhenOpened, opened.first().toLocalFile()) << "selected and queued for rename before it opens";
    EXPECT_TRUE(settleUntil([&] { return !drawers->finder().isVisible(); })) << "the drawer closes for the item";
}

TEST_F(FinderDrawerFolderHeaderOnX11, TheFocusedMenusUndoFollowsTheHistoryAfterACopy)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(openProjects(view));
    QMenu* menu = pressMenuButton([&] { return focusedHeader(view); });
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), QStringList({"New", "Sort", "-", "Undo", "Redo"}));
    ASSERT_NE(action(menu, "Undo"), nullptr);
    EXPECT_FALSE(action(menu, "Undo")->isEnabled()) << "nothing to undo yet";
    // Closed by the program: the copy that follows is the program's own call too.
    menu->close();
    const FinderDrawerColumnHeaderMenu::Commands& commands = view->folderHeaderCommands().folder;
    ASSERT_TRUE(commands.canUndo && commands.canRedo);
    EXPECT_FALSE(commands.canUndo());

    auto* actions = drawers->finder().findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
    ASSERT_NE(actions, nullptr);
    actions->duplicateURLs({QUrl::fromLocalFile(home.filePath(QStringLiteral("Projects/notes.txt")))});
    ASSERT_TRUE(settleUntil([&] { return !actions->undoHistory().undoStack().isEmpty(); }));
    ASSERT_TRUE(settleUntil([&] { return focusedHeader(view) != nullptr; }));
    EXPECT_TRUE(commands.canUndo()) << "the menu's Undo reads the drawer's history";
    EXPECT_FALSE(commands.canRedo());
    QMenu* again = pressMenuButton([&] { return focusedHeader(view); });
    ASSERT_NE(again, nullptr);
    EXPECT_NE(action(again, "Undo"), nullptr);
    EXPECT_NE(action(again, "Redo"), nullptr);
}

TEST_F(FinderDrawerFolderHeaderOnX11, TheRecentMenuDeletesTheShownLocationAndARightClickAfterAPressOpensIt)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(openProjects(view));
    FinderDrawerFolderHeader* bar = focusedHeader(view);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(click([&]() -> QWidget* { return focusedHeader(view) ? focusedHeader(view)->homeButton() : nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return view->columnTitles().value(0) == QStringLiteral("Projects"); }))
        << view->columnTitles().join(u", ").toStdString();

    FinderDrawerFolderHeader* recent = header(view->column(QStringLiteral("Projects")));
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->variant(), FinderDrawerFolderHeader::TitleVariant::recentAccess);
    QMenu* menu = anew([&]() -> QWidget* { return header(view->column(QStringLiteral("Projects"))); },
                       [&](QWidget* target) { return rightClickMenu(target, QPoint(40, 20)); });
    ASSERT_NE(menu, nullptr) << "the menu survives the press";
    EXPECT_EQ(texts(menu), QStringList({"Recent Locations", "-", "Projects", "-", "Show in Finder", "Copy Path", "-",
                                        "Delete", "Clear History"}));
    QAction* remove = action(menu, QStringLiteral("Delete"));
    ASSERT_TRUE(remove && remove->isEnabled());
    ASSERT_TRUE(choose(menu, QStringLiteral("Delete")));
    EXPECT_TRUE(settleUntil([&] { return !view->columnTitles().contains(QStringLiteral("Projects")); }))
        << view->columnTitles().join(u", ").toStdString();
    for (const FinderDrawerRecentAccessEntry& entry : view->state().recentAccessEntries())
        EXPECT_FALSE(entry.path.endsWith(QStringLiteral("/Projects"))) << entry.path.toStdString();
}

TEST_F(FinderDrawerFolderHeaderOnX11, TheFocusedBarGoesBackAndTheMenuForward)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(openProjects(view));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames().contains(QStringLiteral("Quaymark")); }));
    FinderDrawerTableView* list = view->entryList();
    ASSERT_NE(list, nullptr);
    const int row = int(view->entryNames().indexOf(QStringLiteral("Quaymark")));
    ASSERT_TRUE(click(list->viewport(), list->visualRowRect(row).center()));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames() == QStringList({"plan.md"}); }));
    FinderDrawerFolderHeader* bar = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        bar = focusedHeader(view);
        return bar && bar->titleLabel()->toolTip().endsWith(QStringLiteral("/Quaymark"));
    }));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->titleLabel()->toolTip(), QFileInfo(home.filePath(QStringLiteral("Projects/Quaymark"))).absoluteFilePath());
    ASSERT_TRUE(click([&]() -> QWidget* { return focusedHeader(view) ? focusedHeader(view)->backButton() : nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames().contains(QStringLiteral("Quaymark")); }));

    QMenu* menu = pressMenuButton([&] { return focusedHeader(view); });
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), QStringList({"New", "Sort", "Forward", "-", "Undo", "Redo"}));
    ASSERT_TRUE(choose(menu, QStringLiteral("Forward")));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames() == QStringList({"plan.md"}); })) << "forward to Quaymark";
    QMenu* after = pressMenuButton([&] { return focusedHeader(view); });
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(action(after, QStringLiteral("Forward")), nullptr) << "nothing further forward";
}

} // namespace folder_header_startup_tests
} // namespace quaymark
