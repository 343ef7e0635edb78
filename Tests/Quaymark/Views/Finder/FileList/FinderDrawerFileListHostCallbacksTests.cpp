// What each callback the drawer hands a folder's file list does: the drawer's operations pass
// through, while selection, hover, click and drop follow the column's rules.
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListHost.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

FinderDrawerFileItem hostCallbackItem(const QString& path)
{
    FinderDrawerFileItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.name = item.url.fileName();
    return item;
}

class FinderDrawerFileListHostCallbacks : public ::testing::Test {
public:
    void SetUp() override
    {
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        state = std::make_unique<FinderDrawerView>(store.get(), &scheduler);
        state->recentAccessStore = runtime.get();
        state->setFocusedFolderWidth = [this](bool on) { calls.append(on ? "folder width" : "folder width off"); };
        state->setFocusedPreviewWidth = [this](bool on, bool) { calls.append(on ? "preview width" : "preview width off"); };
        root.id = dir.path();
        root.url = QUrl::fromLocalFile(dir.path());
        root.name = root.url.fileName();
        notes = hostCallbackItem(dir.filePath(QStringLiteral("notes.txt")));
        plan = hostCallbackItem(dir.filePath(QStringLiteral("plan.txt")));
        root.items = {notes, plan};
        state->setFolders({root});
        host = std::make_unique<FinderDrawerFileListHost>(*state, store.get());
        host->operations = [this](const FinderDrawerFolder&, const FinderDrawerFolder&) {
            FinderDrawerFileListCallbacks operations;
            const auto record = [this](const char* name) {
                return [this, name](const auto&...) { calls.append(QString::fromLatin1(name)); };
            };
            operations.copyItems = record("copy");
            operations.duplicateItems = record("duplicate");
            operations.moveToTrash = record("trash");
            operations.revealItems = record("reveal");
            operations.copyPaths = record("copy paths");
            operations.chooseMoveDestination = record("choose destination");
            operations.createFolderWithSelectedItems = record("folder with items");
            // The list's own ones are replaced by the host's.
            operations.selectItems = record("foreign select");
            operations.hoverItem = record("foreign hover");
            operations.clickFile = record("foreign click");
            return operations;
        };
        host->performFileOperation = [this](const QList<QUrl>& urls, const QUrl& destination, bool copies) {
            calls.append(QStringLiteral("%1 %2 to %3").arg(copies ? "copy" : "move").arg(urls.size()).arg(destination.fileName()));
        };
    }
    const FinderDrawerFileListCallbacks& listCallbacks(const FinderDrawerFolder& forRoot)
    {
        host->list(forRoot, forRoot, &column);
        return host->coordinator(forRoot.id)->parentView().callbacks;
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<FinderDrawerView> state;
    // The lists live in the column: the host that made them goes first.
    QWidget column;
    QStringList calls;
    std::unique_ptr<FinderDrawerFileListHost> host;
    FinderDrawerFolder root;
    FinderDrawerFileItem notes;
    FinderDrawerFileItem plan;
};

TEST_F(FinderDrawerFileListHostCallbacks, EachCallbackReachesItsOperation)
{
    const FinderDrawerFileListCallbacks& callbacks = listCallbacks(root);
    const QList<FinderDrawerFileItem> both{notes, plan};
    const struct {
        const char* name;
        std::function<void()> call;
        QStringList calls;
    } cases[] = {
        {"copy", [&] { callbacks.copyItems(both); }, {"copy"}},
        {"duplicate", [&] { callbacks.duplicateItems(both); }, {"duplicate"}},
        {"trash", [&] { callbacks.moveToTrash(both); }, {"trash"}},
        {"reveal", [&] { callbacks.revealItems({notes.url}); }, {"reveal"}},
        {"copy paths", [&] { callbacks.copyPaths({notes.url}); }, {"copy paths"}},
        {"choose a destination", [&] { callbacks.chooseMoveDestination(both); }, {"choose destination"}},
        {"new folder with the items", [&] { callbacks.createFolderWithSelectedItems(both); }, {"folder with items"}},
        {"select: the drawer's selection", [&] { callbacks.selectItems(both); }, {}},
        {"click outside focus: focus and preview", [&] { callbacks.clickFile(notes); }, {"folder width"}},
        {"a drop onto a folder", [&] { callbacks.performFileOperation({notes.url}, QUrl::fromLocalFile("/srv/box"), false); }, {"move 1 to box"}},
        {"a drop without files", [&] { callbacks.performFileOperation({}, QUrl::fromLocalFile("/srv/box"), true); }, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        state->focusedRootFolderID.reset();
        c.call();
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    EXPECT_FALSE(callbacks.contentHeightDidChange);
    calls.clear();
    state->focusedRootFolderID.reset();
    callbacks.selectItems({notes, plan});
    EXPECT_EQ(state->selection, (QList<QUrl>{notes.url, plan.url}));
    EXPECT_EQ(state->recentAccessEntries().value(0).path, root.id) << "the folder is a recent location";
    callbacks.clickFile(plan);
    EXPECT_EQ(state->focusedRootFolderID, root.id);
    EXPECT_EQ(state->selection, QList<QUrl>{plan.url});
}

TEST_F(FinderDrawerFileListHostCallbacks, HoverAndClickAreGivenOnlyWhereTheyApply)
{
    state->showsPreview.setValue(true);
    state->focusedRootFolderID.reset();
    EXPECT_FALSE(listCallbacks(root).hoverItem) << "nothing focused";
    EXPECT_TRUE(listCallbacks(root).clickFile);

    state->focusedRootFolderID = root.id;
    const FinderDrawerFileListCallbacks& focused = listCallbacks(root);
    EXPECT_FALSE(focused.clickFile) << "in the focused layout";
    ASSERT_TRUE(focused.hoverItem);
    focused.hoverItem(plan);
    EXPECT_EQ(state->selection, QList<QUrl>{plan.url});

    state->showsPreview.setValue(false);
    EXPECT_FALSE(listCallbacks(root).hoverItem) << "the preview is off";
}

TEST_F(FinderDrawerFileListHostCallbacks, TheSearchResultsListIgnoresDropsOnItself)
{
    FinderDrawerFolder results = FinderDrawerView::makeSpotlightFolder({notes});
    const FinderDrawerFileListCallbacks& callbacks = listCallbacks(results);
    callbacks.performFileOperation({plan.url}, results.url, true);
    EXPECT_TRUE(calls.isEmpty());
    callbacks.performFileOperation({plan.url}, QUrl::fromLocalFile(dir.filePath("box")), true);
    EXPECT_EQ(calls, QStringList{"copy 1 to box"});
}

TEST_F(FinderDrawerFileListHostCallbacks, TheListTakesTheFontFloorTheSearchAndThePendingRename)
{
    state->panelFontSize.setValue(8);
    state->searchText = QStringLiteral("  ");
    state->pendingRenameItemID = plan.id;
    host->list(root, root, &column);
    FinderDrawerFileListView view = host->coordinator(root.id)->parentView();
    EXPECT_EQ(view.fontSize, 10);
    EXPECT_FALSE(view.revealsSelection) << "blanks are no search";
    EXPECT_EQ(view.pendingRenameItemID, plan.id);
    EXPECT_EQ(view.items.size(), 2);

    state->searchText = QStringLiteral("plan");
    host->list(root, root, &column);
    view = host->coordinator(root.id)->parentView();
    EXPECT_TRUE(view.revealsSelection);
    ASSERT_EQ(view.items.size(), 1);
    EXPECT_EQ(view.items.constFirst().id, plan.id);
}

} // namespace
} // namespace quaymark
