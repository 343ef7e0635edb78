// What a folder column shows below its header, and what its rows do to the drawer: selection and
// recent locations, the hover preview, the click that focuses a column, and which drops count.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

namespace quaymark {
namespace {

using FolderRowsContent = FinderDrawerView::FolderItemsContent;

class FinderDrawerViewFileRows : public FinderDrawerNavigationTest {
public:
    FinderDrawerFileItem file(const QString& name) { return itemAt(makeFile(QStringLiteral("home/") + name), false); }
};

TEST_F(FinderDrawerViewFileRows, TheColumnShowsSkeletonPlaceholdersOrTheList)
{
    const FinderDrawerFileItem notes = file(QStringLiteral("notes.txt"));
    const FinderDrawerFolder empty = rootAt(home);
    const FinderDrawerFolder filled = rootAt(home, {notes});
    FinderDrawerFolder spotlight = FinderDrawerView::makeSpotlightFolder({});
    makeFolder(QStringLiteral("other"));
    FinderDrawerFileItem elsewhere = itemAt(makeFile(QStringLiteral("other/notes draft.txt")), false);
    const struct {
        const char* name;
        bool folderLoading;
        bool drawerLoading;
        QString search;
        FinderDrawerFolder root;
        FinderDrawerFolder current;
        QList<FinderDrawerFileItem> spotlightItems;
        FolderRowsContent content;
    } cases[] = {
        {"loading without items", true, false, {}, empty, empty, {}, FolderRowsContent::skeleton},
        {"the whole drawer loading", false, true, {}, empty, empty, {}, FolderRowsContent::skeleton},
        {"loading with items shows them", true, false, {}, filled, filled, {}, FolderRowsContent::fileList},
        {"an empty folder", false, false, {}, empty, empty, {}, FolderRowsContent::emptyFolder},
        {"empty search results are never 'Empty'", false, false, {}, spotlight, spotlight, {}, FolderRowsContent::fileList},
        {"search results with nothing anywhere", false, false, QStringLiteral("zz"), spotlight, spotlight, {}, FolderRowsContent::noSearchMatch},
        {"a search that matches a row", false, false, QStringLiteral("note"), filled, filled, {}, FolderRowsContent::fileList},
        {"a search that matches nothing", false, false, QStringLiteral("zz"), filled, filled, {}, FolderRowsContent::noSearchMatch},
        {"blanks are no search", false, false, QStringLiteral("  \n "), filled, filled, {}, FolderRowsContent::fileList},
        {"no own match but results elsewhere", false, false, QStringLiteral("draft"), filled, filled, {elsewhere}, FolderRowsContent::fileList},
    };
    for (const auto& c : cases) {
        view->folders = {c.root};
        view->focusedRootFolderID = c.root.id;
        view->loadingFolderPaths = c.folderLoading ? QSet<QString>{c.current.id} : QSet<QString>{};
        view->isLoading = c.drawerLoading;
        view->searchText = c.search;
        view->spotlightItems = c.spotlightItems;
        EXPECT_EQ(view->folderItemsContent(c.root, c.current), c.content) << c.name;
    }
    EXPECT_EQ(FinderDrawerView::emptyFolderPlaceholder(), QStringLiteral("Empty"));
    EXPECT_EQ(FinderDrawerView::noSearchMatchPlaceholder(), QStringLiteral("No Matching Files"));
}

TEST_F(FinderDrawerViewFileRows, TheListFontNeverGoesBelowTenPoints)
{
    for (const auto& [panel, list] : {std::pair{8.0, 10.0}, std::pair{9.5, 10.0}, std::pair{10.0, 10.0}, std::pair{15.0, 15.0}}) {
        view->panelFontSize.setValue(panel);
        EXPECT_EQ(view->fileListFontSize(), list) << panel;
    }
}

TEST_F(FinderDrawerViewFileRows, SelectingRowsPreviewsThemAndRecordsTheFolderUnlessTheyAreSearchResults)
{
    const FinderDrawerFileItem notes = file(QStringLiteral("notes.txt"));
    const FinderDrawerFileItem plan = file(QStringLiteral("plan.txt"));
    view->folders = {rootAt(home, {notes, plan})};

    view->setSelection({notes, plan}, view->folders.constFirst());
    EXPECT_EQ(view->selection, (QList<QUrl>{notes.url, plan.url}));
    EXPECT_EQ(view->selectedItemIDs, (QSet<QString>{notes.id, plan.id}));
    EXPECT_EQ(recentPaths(), QStringList{home});

    runtime->setData({}, FinderDrawerRecentAccessStore::foldersKey);
    view->setSelection({notes}, FinderDrawerView::makeSpotlightFolder({notes}));
    EXPECT_EQ(view->selection, QList<QUrl>{notes.url});
    EXPECT_TRUE(recentPaths().isEmpty()) << "search results are no location";

    view->setSelection({}, view->folders.constFirst());
    EXPECT_TRUE(view->selection.isEmpty());
    EXPECT_TRUE(recentPaths().isEmpty()) << "an empty selection records nothing";
}

TEST_F(FinderDrawerViewFileRows, ARecentLocationColumnRecordsItsFolderWithoutRefreshingIt)
{
    const QString projects = makeFolder(QStringLiteral("projects"));
    const FinderDrawerFileItem todo = itemAt(makeFile(QStringLiteral("projects/todo.txt")), false);
    FinderDrawerFolder recent = rootAt(projects, {todo});
    recent.id = FinderDrawerView::recentPrefix + projects;
    view->recentAccessFolder = recent;
    view->setSelection({todo}, recent);
    EXPECT_EQ(recentPaths(), QStringList{projects});
    EXPECT_EQ(view->recentAccessFolder, recent) << "the shown recent folder is left as it is";
}

TEST_F(FinderDrawerViewFileRows, HoveringPreviewsTheRowOnlyWhereTheRulesAllow)
{
    const FinderDrawerFileItem notes = file(QStringLiteral("notes.txt"));
    const FinderDrawerFileItem plan = file(QStringLiteral("plan.txt"));
    const QString sub = makeFolder(QStringLiteral("home/sub"));
    const FinderDrawerFolder root = rootAt(home, {notes, plan});
    const struct {
        const char* name;
        bool focused;
        bool preview;
        bool showsSubfolder;
        QList<QUrl> selection;
        std::optional<QString> pendingRename;
        bool previews;
    } cases[] = {
        {"focused with the preview on", true, true, false, {plan.url}, std::nullopt, true},
        {"nothing focused", false, true, false, {}, std::nullopt, false},
        {"the preview off", true, false, false, {}, std::nullopt, false},
        {"the root shows another folder", true, true, true, {}, std::nullopt, false},
        {"two rows selected", true, true, false, {notes.url, plan.url}, std::nullopt, false},
        {"a rename pending", true, true, false, {}, plan.id, false},
        {"the row is already previewed", true, true, false, {notes.url}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        view->folders = {root};
        view->focusedRootFolderID = c.focused ? std::optional(root.id) : std::nullopt;
        view->showsPreview.setValue(c.preview);
        view->navigationStacks.clear();
        if (c.showsSubfolder)
            view->navigationStacks.insert(root.id, {rootAt(sub)});
        view->selection = c.selection;
        view->selectedItemIDs.clear();
        for (const QUrl& url : c.selection)
            view->selectedItemIDs.insert(standardizedPath(url));
        view->pendingRenameItemID = c.pendingRename;
        int changes = 0;
        const QMetaObject::Connection counting = QObject::connect(view.get(), &FinderDrawerView::changed, [&] { ++changes; });
        view->hoverItem(notes, root, root);
        QObject::disconnect(counting);
        EXPECT_EQ(view->selection == QList<QUrl>{notes.url} && changes > 0, c.previews) << c.name;
        if (!c.previews) {
            EXPECT_EQ(view->selection, c.selection) << c.name;
        }
    }
    view->focusedRootFolderID = root.id;
    view->showsPreview.setValue(true);
    EXPECT_TRUE(view->previewsHoveredRows(root));
    EXPECT_FALSE(view->previewsHoveredRows(rootAt(sub))) << "only the focused column";
}

TEST_F(FinderDrawerViewFileRows, ClickingAFileOutsideTheFocusedLayoutFocusesItsColumnAndPreviewsIt)
{
    const FinderDrawerFileItem notes = file(QStringLiteral("notes.txt"));
    const FinderDrawerFolder root = rootAt(home, {notes});
    view->folders = {root};
    for (const bool preview : {false, true}) {
        view->focusedRootFolderID.reset();
        view->showsPreview.setValue(preview);
        widthCalls.clear();
        view->clickFile(notes, root);
        EXPECT_EQ(view->focusedRootFolderID, root.id) << preview;
        EXPECT_EQ(widthCalls, QStringList{preview ? "preview on" : "protected on"}) << preview;
        EXPECT_EQ(view->selection, QList<QUrl>{notes.url}) << preview;
    }
    // Already focused: the click does nothing more.
    const FinderDrawerFileItem other = file(QStringLiteral("other.txt"));
    widthCalls.clear();
    view->clickFile(other, root);
    EXPECT_TRUE(widthCalls.isEmpty());
    EXPECT_EQ(view->selection, QList<QUrl>{notes.url});
}

TEST_F(FinderDrawerViewFileRows, DropsOnTheSearchResultsThemselvesAreIgnored)
{
    const QString sub = makeFolder(QStringLiteral("home/sub"));
    const QList<QUrl> dropped{QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt")))};
    const FinderDrawerFolder spotlight = FinderDrawerView::makeSpotlightFolder({itemAt(sub, true)});
    const FinderDrawerFolder root = rootAt(home);
    const struct {
        const char* name;
        QList<QUrl> urls;
        QUrl target;
        FinderDrawerFolder root;
        bool accepted;
    } cases[] = {
        {"onto a folder", dropped, QUrl::fromLocalFile(sub), root, true},
        {"onto the folder shown", dropped, root.url, root, true},
        {"without files", {}, QUrl::fromLocalFile(sub), root, false},
        {"onto the results list", dropped, spotlight.url, spotlight, false},
        {"onto a folder row among the results", dropped, QUrl::fromLocalFile(sub), spotlight, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinderDrawerView::acceptsDrop(c.urls, c.target, c.root, c.root), c.accepted) << c.name;
}

} // namespace
} // namespace quaymark
