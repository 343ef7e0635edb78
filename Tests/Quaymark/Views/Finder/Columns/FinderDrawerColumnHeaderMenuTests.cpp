// The folder menu of a header: its entries in the columns and in the focused layout, when Forward,
// Undo and Redo are offered and enabled, and what each entry runs.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include "Services/Finder/FinderDrawerActionMenu.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnHeaderMenu.hpp"

namespace quaymark {
namespace {

// The entries as "title", "-" for a divider and "(title)" for a disabled one.
QStringList headerMenuEntries(const ActionMenu& menu)
{
    QStringList entries;
    for (const ActionMenuItem& item : menu.items) {
        if (item.isSeparator)
            entries.append(QStringLiteral("-"));
        else if (!item.enabled || (!item.run && !item.submenu))
            entries.append(QLatin1Char('(') + item.title + QLatin1Char(')'));
        else
            entries.append(item.title);
    }
    return entries;
}

const ActionMenuItem* headerMenuEntry(const ActionMenu& menu, const QString& title)
{
    for (const ActionMenuItem& item : menu.items)
        if (item.title == title)
            return &item;
    return nullptr;
}

class FinderDrawerColumnHeaderMenuTest : public FinderDrawerNavigationTest {
protected:
    FinderDrawerColumnHeaderMenu::Commands commands(bool canUndo, bool canRedo, bool applying)
    {
        FinderDrawerColumnHeaderMenu::Commands made;
        made.canUndo = [canUndo] { return canUndo; };
        made.canRedo = [canRedo] { return canRedo; };
        made.isApplyingUndoRedo = [applying] { return applying; };
        made.undo = [this] { ran.append("undo"); };
        made.redo = [this] { ran.append("redo"); };
        made.reveal = [this](const QUrl& url) { ran.append("reveal " + url.toLocalFile()); };
        made.chooseFolderToAdd = [this] { ran.append("add"); };
        made.removeFolder = [this](const FinderDrawerFolder& root) { ran.append("remove " + root.id); };
        return made;
    }
    QStringList ran;
};

TEST_F(FinderDrawerColumnHeaderMenuTest, TheColumnAndFocusedMenusOfferTheirOwnEntries)
{
    const FinderDrawerFolder root = view->folders.first();
    EXPECT_EQ(headerMenuEntries(FinderDrawerColumnHeaderMenu::menu(*view, root, root, false, commands(true, true, false))),
              QStringList({"New in This Folder", "Sort", "-", "Show in Finder", "-", "Add Folder", "Remove from Dizad Ezozer"}))
        << "never Undo, Redo or Forward";
    EXPECT_EQ(headerMenuEntries(FinderDrawerColumnHeaderMenu::menu(*view, root, root, true, commands(true, true, false))),
              QStringList({"New", "Sort", "-", "Undo", "Redo"}))
        << "no Forward without a folder to go forward to (absent, not disabled)";
}

TEST_F(FinderDrawerColumnHeaderMenuTest, UndoAndRedoFollowTheirStacksAndARunningReplay)
{
    struct Case {
        bool canUndo;
        bool canRedo;
        bool applying;
        QStringList expected;
    };
    const QList<Case> cases = {
        {false, false, false, {"(Undo)", "(Redo)"}},
        {true, false, false, {"Undo", "(Redo)"}},
        {false, true, false, {"(Undo)", "Redo"}},
        {true, true, false, {"Undo", "Redo"}},
        {true, true, true, {"(Undo)", "(Redo)"}},
    };
    const FinderDrawerFolder root = view->folders.first();
    for (const Case& c : cases)
        EXPECT_EQ(headerMenuEntries(FinderDrawerColumnHeaderMenu::menu(*view, root, root, true,
                                                                       commands(c.canUndo, c.canRedo, c.applying)))
                      .mid(3),
                  c.expected)
            << c.canUndo << c.canRedo << c.applying;
    EXPECT_EQ(headerMenuEntries(FinderDrawerColumnHeaderMenu::menu(*view, root, root, true, {})).mid(3),
              QStringList({"(Undo)", "(Redo)"}))
        << "without a history nothing is enabled";
}

TEST_F(FinderDrawerColumnHeaderMenuTest, ForwardAppearsAfterBackAndEachEntryRunsItsCommand)
{
    const QString a = makeFolder(QStringLiteral("home/A"));
    const FinderDrawerFolder root = rootAt(home, {itemAt(a, true)});
    view->folders = {root};
    view->enter(itemAt(a, true), root);
    runPool();
    view->goBackInFocusedFolder(root);
    ASSERT_FALSE(view->canGoBack(root));

    const ActionMenu focused = FinderDrawerColumnHeaderMenu::menu(*view, root, root, true, commands(true, true, false));
    EXPECT_EQ(headerMenuEntries(focused), QStringList({"New", "Sort", "Forward", "-", "Undo", "Redo"}));
    headerMenuEntry(focused, "Forward")->run();
    EXPECT_EQ(view->visibleFolder(root).id, a) << "forward re-enters A";
    EXPECT_FALSE(view->canGoForward(root));
    headerMenuEntry(focused, "Undo")->run();
    headerMenuEntry(focused, "Redo")->run();

    const FinderDrawerFolder shown = view->visibleFolder(root);
    const ActionMenu column = FinderDrawerColumnHeaderMenu::menu(*view, root, shown, false, commands(false, false, false));
    EXPECT_EQ(column.items.at(0).submenu->title, QStringLiteral("New in This Folder"));
    headerMenuEntry(column, "Show in Finder")->run();
    headerMenuEntry(column, "Add Folder")->run();
    headerMenuEntry(column, "Remove from Dizad Ezozer")->run();
    EXPECT_EQ(ran, QStringList({"undo", "redo", "reveal " + a, "add", "remove " + home}))
        << "Show in Finder reveals the shown folder, Remove takes the root";
}

} // namespace
} // namespace quaymark
