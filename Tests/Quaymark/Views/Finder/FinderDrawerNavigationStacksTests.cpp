// The drawer's navigation stacks: path URLs, stacks from a root, placeholders, display URLs, going
// back, pruning and listings that arrive late; and the focused height counted off the main thread.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include <unistd.h>

namespace quaymark {
namespace {

QStringList stackPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

TEST(FinderDrawerNavigationStacks, PathURLsRunFromTheStartToTheTargetByComponents)
{
    struct Case {
        const char* name;
        QString start;
        QString target;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"the same folder", "/Users/a", "/Users/a/", {"/Users/a"}},
        {"three levels below", "/Users/a", "/Users/a/b/c", {"/Users/a", "/Users/a/b", "/Users/a/b/c"}},
        {"dot segments go", "/Users/a", "/Users/a/x/../b", {"/Users/a", "/Users/a/b"}},
        {"outside: parent and target", "/Users/a", "/Volumes/X/y", {"/Volumes/X", "/Volumes/X/y"}},
        {"a longer name is not inside", "/Users/ab", "/Users/abc/d", {"/Users/abc", "/Users/abc/d"}},
        {"below the file-system root", "/", "/tmp/q", {"/", "/tmp", "/tmp/q"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stackPaths(FinderDrawerView::pathURLs(QUrl::fromLocalFile(c.start), QUrl::fromLocalFile(c.target))),
                  c.expected)
            << c.name;
}

TEST(FinderDrawerNavigationStacks, AStackHoldsTheRootPlaceholdersAndTheTargetWithItsListing)
{
    FinderDrawerFolder root;
    root.id = QStringLiteral("sidebar-home");
    root.url = QUrl::fromLocalFile(QStringLiteral("/Users/a"));
    FinderDrawerFolder target;
    target.id = QStringLiteral("item-id");
    target.name = QStringLiteral("c");
    target.url = QUrl::fromLocalFile(QStringLiteral("/Users/a/b/./c"));
    FinderDrawerFileItem child;
    child.id = QStringLiteral("/Users/a/b/c/x");
    target.items = {child};

    const QList<FinderDrawerFolder> stack = FinderDrawerView::navigationStack(root, target);
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.at(0), root) << "the root as it was";
    EXPECT_EQ(stack.at(1).id, QStringLiteral("/Users/a/b"));
    EXPECT_TRUE(stack.at(1).items.isEmpty()) << "a placeholder is listed when reached";
    EXPECT_EQ(stack.at(1).displayURL, QUrl::fromLocalFile(QStringLiteral("/Users/a/b")));
    EXPECT_EQ(stack.at(1).iconURL, QUrl::fromLocalFile(QStringLiteral("/Users/a/b")));
    EXPECT_EQ(stack.at(1).name, QStringLiteral("b"));
    EXPECT_EQ(stack.at(2).id, QStringLiteral("/Users/a/b/c")) << "the target takes its standardized path";
    EXPECT_EQ(stack.at(2).url, QUrl::fromLocalFile(QStringLiteral("/Users/a/b/c")));
    EXPECT_EQ(stack.at(2).items, target.items) << "its listing is kept";

    EXPECT_EQ(FinderDrawerView::navigationStack(root, root), QList<FinderDrawerFolder>({root}));
    FinderDrawerFolder outside = target;
    outside.url = QUrl::fromLocalFile(QStringLiteral("/Volumes/X/y"));
    EXPECT_EQ(FinderDrawerNavigationTest::ids(FinderDrawerView::navigationStack(root, outside)),
              QStringList({"sidebar-home", "/Volumes/X/y"}))
        << "outside the root: [root, target]";
}

TEST(FinderDrawerNavigationStacks, AFolderOpenedThroughALinkKeepsThePathTheUserFollowed)
{
    FinderDrawerFolder linked;
    linked.id = QStringLiteral("/Users/a/Link");
    linked.url = QUrl::fromLocalFile(QStringLiteral("/Volumes/Data/Real"));
    linked.displayURL = QUrl::fromLocalFile(QStringLiteral("/Users/a/Link"));
    const FinderDrawerFileItem sub = FinderDrawerNavigationTest::itemAt(QStringLiteral("/Volumes/Data/Real/Sub"), true);
    EXPECT_EQ(FinderDrawerView::displayURL(sub, linked), QUrl::fromLocalFile(QStringLiteral("/Users/a/Link/Sub")));

    FinderDrawerFolder plain = linked;
    plain.displayURL.reset();
    EXPECT_EQ(FinderDrawerView::displayURL(sub, plain), sub.url) << "no other display base: the item's own URL";
    const FinderDrawerFileItem elsewhere = FinderDrawerNavigationTest::itemAt(QStringLiteral("/tmp/other"), true);
    EXPECT_EQ(FinderDrawerView::displayURL(elsewhere, linked), elsewhere.url) << "not below the folder";
}

class FinderDrawerStacksTest : public FinderDrawerNavigationTest {};

TEST_F(FinderDrawerStacksTest, GoingBackPopsAndLeavesFocusAtTheRoot)
{
    const FinderDrawerFolder root = rootAt(QStringLiteral("/r"));
    view->folders = {root};
    view->focusedRootFolderID = root.id;
    view->navigationStacks.insert(root.id, {root, rootAt("/r/A"), rootAt("/r/A/B")});
    view->selectedItemIDs = {QStringLiteral("/r/A/B/x")};

    view->goBack(root);
    EXPECT_EQ(ids(view->navigationStacks.value(root.id)), QStringList({"/r", "/r/A"}));
    EXPECT_EQ(view->focusedRootFolderID, root.id) << "three elements only pop";
    EXPECT_TRUE(widthCalls.isEmpty());
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
    EXPECT_TRUE(view->focusedForwardStacks.value(root.id).isEmpty()) << "a column's back keeps nothing for forward";

    view->goBack(root);
    EXPECT_FALSE(view->navigationStacks.contains(root.id));
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_EQ(widthCalls, QStringList({"folder off", "preview off"})) << "both focused widths go off";
    EXPECT_EQ(recentPaths(), QStringList({"/r", "/r/A"})) << "each step back is a visit";

    widthCalls.clear();
    view->goBack(root);
    EXPECT_TRUE(widthCalls.isEmpty()) << "without a stack nothing happens";
}

TEST_F(FinderDrawerStacksTest, PruningKeepsOnlyDisplayedRootsButLeavesForwardStacks)
{
    view->navigationStacks.insert("/a", {rootAt("/a"), rootAt("/a/1")});
    view->navigationStacks.insert("/b", {rootAt("/b"), rootAt("/b/1")});
    view->focusedPathStartURLs.insert("/a", QUrl::fromLocalFile("/a"));
    view->focusedPathStartURLs.insert("/b", QUrl::fromLocalFile("/b"));
    view->focusedForwardStacks.insert("/b", {rootAt("/b/2")});
    view->pruneNavigationStacks({QStringLiteral("/a")});
    EXPECT_EQ(view->navigationStacks.keys(), QStringList({"/a"}));
    EXPECT_EQ(view->focusedPathStartURLs.keys(), QStringList({"/a"}));
    view->pruneNavigationStacks({});
    EXPECT_TRUE(view->navigationStacks.isEmpty());
    EXPECT_TRUE(view->focusedPathStartURLs.isEmpty());
    EXPECT_EQ(ids(view->focusedForwardStacks.value("/b")), QStringList({"/b/2"}));
}

TEST_F(FinderDrawerStacksTest, AListingThatFinishesAfterTheUserWentBackOnlyClearsItsMark)
{
    const QString rootPath = makeFolder(QStringLiteral("r"));
    const QString sub = makeFolder(QStringLiteral("r/A"));
    makeFile(QStringLiteral("r/A/late.txt"));
    const FinderDrawerFolder root = rootAt(rootPath, {itemAt(sub, true)});
    view->folders = {root};
    view->enter(itemAt(sub, true), root);
    ASSERT_TRUE(view->loadingFolderPaths.contains(sub));
    view->goBackInFocusedFolder(root);
    const auto stacks = view->navigationStacks;
    runPool();
    EXPECT_FALSE(view->loadingFolderPaths.contains(sub));
    EXPECT_EQ(view->navigationStacks, stacks) << "the late listing changes no stack";
}

TEST_F(FinderDrawerStacksTest, TheFocusedHeightCountsTheFolderOffTheMainThread)
{
    struct Case {
        const char* name;
        QStringList files;
        bool showsHidden;
        bool hasFolderBar;
        double expected;
    };
    const QList<Case> cases = {
        {"empty, with the folder bar", {}, false, true, 30 + 52 + 53 + 96 + 12},
        {"three visible, no bar", {"a", "b", "c"}, false, false, 30 + 52 + 0 + 164 + 12},
        {"only the store and the icon file", {".DS_Store", "Icon\r"}, true, false, 30 + 52 + 96 + 12},
        {"a hidden file, hidden files off", {".hidden", "seen"}, false, false, 30 + 52 + 108 + 12},
        {"a hidden file, hidden files on", {".hidden", "seen"}, true, false, 30 + 52 + 136 + 12},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString folder = makeFolder(QStringLiteral("case%1").arg(index++));
        for (const QString& name : c.files) {
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
        }
        EXPECT_EQ(FinderDrawerView::estimatedFocusedHeight(QUrl::fromLocalFile(folder), 30, c.hasFolderBar, c.showsHidden),
                  c.expected)
            << c.name;
        heights.clear();
        view->searchFieldHeight = 30;
        view->showsHiddenFiles = [&c] { return c.showsHidden; };
        view->updateEstimatedFocusedHeight(QUrl::fromLocalFile(folder), c.hasFolderBar);
        EXPECT_TRUE(heights.isEmpty()) << c.name << ": nothing is counted on the caller's turn";
        runPool();
        EXPECT_EQ(heights, QList<std::optional<double>>({c.expected})) << c.name;
    }
    EXPECT_EQ(FinderDrawerView::estimatedFocusedHeight(QUrl::fromLocalFile(tree.filePath("missing")), 30, true, false),
              243)
        << "a folder that cannot be read counts as empty";
    if (::geteuid() != 0) {
        const QString locked = makeFolder(QStringLiteral("locked"));
        makeFile(QStringLiteral("locked/x"));
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        EXPECT_EQ(FinderDrawerView::estimatedFocusedHeight(QUrl::fromLocalFile(locked), 30, true, false), 243);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(FinderDrawerStacksTest, AnEstimateThatArrivesAfterTheListingDoesNotReplaceIt)
{
    const QString rootPath = makeFolder(QStringLiteral("r"));
    const QString sub = makeFolder(QStringLiteral("r/A"));
    makeFile(QStringLiteral("r/A/one"));
    makeFile(QStringLiteral("r/A/two"));
    const FinderDrawerFolder root = rootAt(rootPath, {itemAt(sub, true)});
    view->folders = {root};
    view->searchFieldHeight = 30;
    view->enter(itemAt(sub, true), root);
    // The pool's last two jobs: the estimate, then the listing. The listing's result comes first.
    ASSERT_GE(poolJobs.size(), 2);
    const auto jobs = std::exchange(poolJobs, {});
    jobs.at(jobs.size() - 1)();
    QCoreApplication::processEvents();
    makeFile(QStringLiteral("r/A/three"));
    jobs.at(jobs.size() - 2)();
    QCoreApplication::processEvents();
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.last(), FinderDrawerView::estimatedFocusedHeight(2, 30, true))
        << "the height of the listing on show, not a later count";
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

TEST_F(FinderDrawerStacksTest, ForwardReopensWhatBackLeftUntilAFolderIsOpened)
{
    const QString rootPath = makeFolder(QStringLiteral("r"));
    const QString a = makeFolder(QStringLiteral("r/A"));
    const QString b = makeFolder(QStringLiteral("r/B"));
    makeFile(QStringLiteral("r/A/x"));
    const FinderDrawerFolder root = rootAt(rootPath, {itemAt(a, true), itemAt(b, true)});
    view->folders = {root};
    view->enter(itemAt(a, true), root);
    runPool();
    const FinderDrawerFolder listedA = view->visibleFolder(root);
    ASSERT_EQ(listedA.items.size(), 1);
    EXPECT_FALSE(view->canGoForward(root));

    view->goBackInFocusedFolder(root);
    ASSERT_TRUE(view->canGoForward(root));
    view->goForwardInFocusedFolder(root);
    EXPECT_EQ(view->visibleFolder(root), listedA) << "the folder comes back with its listing";
    EXPECT_FALSE(view->canGoForward(root));
    EXPECT_EQ(recentPaths().first(), a);

    view->goBackInFocusedFolder(root);
    view->enter(itemAt(b, true), root);
    EXPECT_FALSE(view->canGoForward(root)) << "opening a folder empties the forward stack";
    view->goForwardInFocusedFolder(root);
    EXPECT_EQ(view->visibleFolder(root).id, b);
}

} // namespace
} // namespace quaymark
