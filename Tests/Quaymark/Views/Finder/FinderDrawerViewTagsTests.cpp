// A tag deleted everywhere leaves the drawer's loaded folders at once: the root folders and the
// folders entered below them, their items' tags compared by clean name.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include <QSignalSpy>

namespace quaymark {
namespace {

FinderDrawerFileItem taggedItem(const QString& path, QStringList tags, int labelNumber = 0)
{
    FinderDrawerFileItem item;
    item.id = path;
    item.name = QFileInfo(path).fileName();
    item.url = QUrl::fromLocalFile(path);
    item.tagNames = std::move(tags);
    item.labelNumber = labelNumber;
    return item;
}

class FinderDrawerViewTagsTest : public FinderDrawerNavigationTest {
protected:
    void SetUp() override
    {
        FinderDrawerNavigationTest::SetUp();
        FinderDrawerFolder& root = view->folders[0];
        root.tagNames = {QStringLiteral("Work"), QStringLiteral("Home")};
        root.items = {taggedItem(QStringLiteral("/h/a.txt"), {QStringLiteral("Work\n4"), QStringLiteral("Blue")}, 4),
                      taggedItem(QStringLiteral("/h/b.txt"), {QStringLiteral("Workshop")}),
                      taggedItem(QStringLiteral("/h/./a.txt"), {QStringLiteral("Work")})};
        FinderDrawerFolder entered;
        entered.id = QStringLiteral("/h/sub");
        entered.url = QUrl::fromLocalFile(QStringLiteral("/h/sub"));
        entered.items = {taggedItem(QStringLiteral("/h/sub/c.txt"), {QStringLiteral(" Work "), QStringLiteral("work")}),
                         taggedItem(QStringLiteral("/h/a.txt"), {})};
        view->navigationStacks.insert(root.id, {root, entered});
    }
};

TEST_F(FinderDrawerViewTagsTest, TheLoadedItemsAreOnePerPathRootsFirst)
{
    QStringList paths;
    for (const FinderDrawerFileItem& item : view->loadedFileItems())
        paths.append(item.url.toLocalFile());
    EXPECT_EQ(paths, (QStringList{"/h/a.txt", "/h/b.txt", "/h/sub/c.txt"}));
    QStringList tagged;
    for (const FinderDrawerFileItem& item : view->loadedItemsWithTag(QStringLiteral("Work")))
        tagged.append(item.url.toLocalFile());
    EXPECT_EQ(tagged, (QStringList{"/h/a.txt", "/h/sub/c.txt"})) << "Workshop and work are other tags";
}

TEST_F(FinderDrawerViewTagsTest, RemovingATagFromTheModelLeavesEverythingElse)
{
    QSignalSpy changed(view.get(), &FinderDrawerView::changed);
    view->removeTagFromLoadedModel(QStringLiteral("Work"));
    EXPECT_EQ(changed.count(), 1);
    const FinderDrawerFolder& root = view->folders[0];
    EXPECT_EQ(root.tagNames, QStringList{"Home"});
    EXPECT_EQ(root.items[0].tagNames, QStringList{"Blue"});
    EXPECT_EQ(root.items[0].labelNumber, 4) << "the label is not recomputed";
    EXPECT_EQ(root.items[1].tagNames, QStringList{"Workshop"});
    EXPECT_TRUE(root.items[2].tagNames.isEmpty());
    const QList<FinderDrawerFolder>& stack = view->navigationStacks.value(root.id);
    ASSERT_EQ(stack.size(), 2);
    EXPECT_EQ(stack[0].tagNames, QStringList{"Home"});
    EXPECT_EQ(stack[1].items[0].tagNames, QStringList{"work"});
    EXPECT_TRUE(view->loadedItemsWithTag(QStringLiteral("Work")).isEmpty());
}

} // namespace
} // namespace quaymark
