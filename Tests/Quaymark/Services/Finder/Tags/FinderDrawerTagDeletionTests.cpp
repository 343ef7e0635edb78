// Deleting a tag everywhere: only files that carry exactly that name are rewritten, over real
// files and a real walk, and an edit the user makes while a deletion runs is kept.
#include "Quaymark/Services/Finder/Tags/FinderDrawerTagTestSupport.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/Tags/FinderDrawerTagDeletion.hpp"
#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"
#include "Services/Finder/Tags/FinderTaggedFileSearch.hpp"

#include "Files/WalkingFileNameSearch.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace quaymark;
using namespace quaymark::tag_tests;
namespace Tags = FinderDrawerTagAttribute;

namespace {

// Generous: the machine may be busy.
bool tagDeletionSettles(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QUrl tagFileURL(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

TEST_F(FinderDrawerTagFiles, ADeletedTagLeavesExactlyTheFilesCarryingItAndNoOtherFileIsWritten)
{
    // Names a query language would read as patterns, quotes or escapes; "a,b" was written as two tags.
    const QList<std::pair<QString, QByteArray>> tree = {
        {QStringLiteral("star.txt"), "a*"},
        {QStringLiteral("plain-a.txt"), "a"},
        {QStringLiteral("abc.txt"), "abc,Keep"},
        {QStringLiteral("star-label.txt"), "Keep,a*\n3"},
        {QStringLiteral("comma.txt"), "a,b"},
        {QStringLiteral("quote.txt"), "it's"},
        {QStringLiteral("double.txt"), "say \"hi\""},
        {QStringLiteral("slash.txt"), "back\\slash,a*"},
        {QStringLiteral("deep/er/down/file.txt"), "a*"},
        {QStringLiteral("deep/other.txt"), "A*"},
        {QStringLiteral("untagged.txt"), {}},
    };
    for (const auto& [name, value] : tree) {
        const QString path = make(name);
        if (!value.isEmpty()) {
            ASSERT_TRUE(platform::ExtendedAttributes::write(path, platform::ExtendedAttributes::tagsName, value));
        }
    }
    CountingTagStore counting;
    const FinderDrawerTagStore store = counting.store();
    QtScheduler scheduler;
    FinderTaggedFileSearch search(std::make_shared<platform::WalkingFileNameSearch>(FinderTaggedFileSearch::walkLimits()),
                                  [this] { return QStringList{root()}; }, scheduler, store);
    FinderDrawerTagWriter writer(store);
    FinderDrawerTagDeletion deletion(search, writer);

    const auto attribute = [this](const QString& name) {
        // None without the attribute.
        return platform::ExtendedAttributes::read(m_dir->filePath(name), platform::ExtendedAttributes::tagsName).value_or(QByteArray());
    };
    struct Step {
        QString deleted;
        QStringList rewritten; // the files written, relative
        QList<std::pair<QString, QByteArray>> after;
    };
    const Step steps[] = {
        {QStringLiteral("a*"),
         {QStringLiteral("star.txt"), QStringLiteral("star-label.txt"), QStringLiteral("slash.txt"), QStringLiteral("deep/er/down/file.txt")},
         {{QStringLiteral("star.txt"), {}}, {QStringLiteral("plain-a.txt"), "a"}, {QStringLiteral("abc.txt"), "abc,Keep"},
          {QStringLiteral("star-label.txt"), "Keep"}, {QStringLiteral("slash.txt"), "back\\slash"}, {QStringLiteral("deep/other.txt"), "A*"}}},
        {QStringLiteral("a,b"), {}, {{QStringLiteral("comma.txt"), "a,b"}}},
        {QStringLiteral("it'"), {}, {{QStringLiteral("quote.txt"), "it's"}}},
        {QStringLiteral("say \"hi\""), {QStringLiteral("double.txt")}, {{QStringLiteral("double.txt"), {}}}},
        {QStringLiteral("back\\slash"), {QStringLiteral("slash.txt")}, {{QStringLiteral("slash.txt"), {}}}},
        {QStringLiteral("a"), {QStringLiteral("plain-a.txt"), QStringLiteral("comma.txt")},
         {{QStringLiteral("plain-a.txt"), {}}, {QStringLiteral("comma.txt"), "b"}, {QStringLiteral("abc.txt"), "abc,Keep"}}},
    };
    for (const Step& step : steps) {
        std::optional<int> written;
        deletion.remove(step.deleted, {}, [&](int count) { written = count; });
        ASSERT_TRUE(tagDeletionSettles([&] { return written.has_value(); })) << step.deleted.toStdString();
        QStringList rewritten;
        for (const QString& path : counting.taken().keys())
            rewritten.append(QDir(root()).relativeFilePath(path));
        rewritten.sort();
        QStringList expected = step.rewritten;
        expected.sort();
        EXPECT_EQ(rewritten, expected) << "deleting " << step.deleted.toStdString();
        EXPECT_EQ(*written, expected.size()) << step.deleted.toStdString();
        for (const auto& [name, value] : step.after)
            EXPECT_EQ(attribute(name), value) << name.toStdString() << " after deleting " << step.deleted.toStdString();
    }
    EXPECT_EQ(deletion.runningCount(), 0);
}

// The deletion's parts as the tests drive them: a walker that answers when told, attributes in memory.
class FinderDrawerTagDeletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.values.insert(QStringLiteral("/home/u/loaded.txt"), QByteArray("Old,Keep"));
        fake.values.insert(QStringLiteral("/home/u/far/away.txt"), QByteArray("Old"));
    }
    // `count` files carrying the tag, in memory.
    QStringList tagged(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/home/u/many/%1.txt").arg(i);
            fake.values.insert(path, QByteArray("Old"));
            paths.append(path);
        }
        return paths;
    }
    void settleWriter()
    {
        writer.waitUntilIdle();
        QCoreApplication::processEvents();
        writer.waitUntilIdle();
        QCoreApplication::processEvents();
    }

    ManualScheduler scheduler;
    std::shared_ptr<ScriptedWalker> walker = std::make_shared<ScriptedWalker>();
    FakeTagAttributes fake;
    FinderTaggedFileSearch search{walker, [] { return QStringList{QStringLiteral("/home/u")}; }, scheduler, fake.store()};
    FinderDrawerTagWriter writer{fake.store()};
    FinderDrawerTagDeletion deletion{search, writer};
};

TEST_F(FinderDrawerTagDeletionTest, AToggleMadeWhileTheWalkRunsIsKept)
{
    std::optional<int> written;
    deletion.remove(QStringLiteral("Old"), {tagFileURL(QStringLiteral("/home/u/loaded.txt"))}, [&](int count) { written = count; });
    ASSERT_TRUE(tagDeletionSettles([&] { return walker->started.size() == 1; })) << "the loaded file first, then the walk";
    EXPECT_EQ(fake.values.value(QStringLiteral("/home/u/loaded.txt")), QByteArray("Keep"));

    // The user tags the far file while the walk still looks for it.
    std::optional<Tags::WriteOutcome> toggled;
    writer.toggleTag(QStringLiteral("/home/u/far/away.txt"), QStringLiteral("New"), [&](Tags::WriteOutcome outcome) { toggled = outcome; });
    ASSERT_TRUE(tagDeletionSettles([&] { return toggled.has_value(); }));
    EXPECT_EQ(fake.values.value(QStringLiteral("/home/u/far/away.txt")), QByteArray("Old,New"));

    walker->send(0, {QStringLiteral("/home/u/far/away.txt")}, true);
    ASSERT_TRUE(tagDeletionSettles([&] { return written.has_value(); }));
    EXPECT_EQ(*written, 2);
    EXPECT_EQ(fake.values.value(QStringLiteral("/home/u/far/away.txt")), QByteArray("New")) << "the toggle survives the deletion";
    EXPECT_EQ(fake.values.value(QStringLiteral("/home/u/loaded.txt")), QByteArray("Keep"));
}

TEST_F(FinderDrawerTagDeletionTest, AMenuBuiltBeforeTheDeletionDoesNotBringTheTagBack)
{
    QList<FinderDrawerActionMenu> menus;
    int refreshed = 0;
    FinderDrawerFileActions::Host host;
    host.showMenu = [&](const FinderDrawerActionMenu& menu, QWidget*) { menus.append(menu); };
    host.refreshFolderContaining = [&](const QUrl&, const QUrl&) { ++refreshed; };
    FinderDrawerFileActions::Dependencies dependencies;
    dependencies.tagWriter = &writer;
    FinderDrawerFileActions actions(std::move(dependencies), std::move(host));
    FinderDrawerPreviewItem item;
    item.url = tagFileURL(QStringLiteral("/home/u/loaded.txt"));
    item.tagNames = {QStringLiteral("Old"), QStringLiteral("Keep")};
    actions.showTagMenu(item, item.tagNames);
    ASSERT_EQ(menus.size(), 1);

    std::optional<int> written;
    deletion.remove(QStringLiteral("Old"), {item.url}, [&](int count) { written = count; });
    ASSERT_TRUE(tagDeletionSettles([&] { return walker->started.size() == 1; }));
    walker->send(0, {}, true);
    ASSERT_TRUE(tagDeletionSettles([&] { return written.has_value(); }));

    // The user now picks the first colour of the menu that still shows "Old".
    menus[0].items[0].run();
    ASSERT_TRUE(tagDeletionSettles([&] { return refreshed == 1; }));
    const QByteArray after = fake.values.value(QStringLiteral("/home/u/loaded.txt"));
    EXPECT_FALSE(Tags::decode(after).contains(QStringLiteral("Old"))) << after.toStdString();
    EXPECT_EQ(Tags::decode(after).size(), 2) << "Keep and the colour: " << after.toStdString();
}

// A walk may answer one file more than a search shows: a tree of just that many is walked once,
// and only an answer beyond it can have left files unfound.
TEST_F(FinderDrawerTagDeletionTest, ATreeOfAsManyFilesAsASearchShowsIsWalkedOnce)
{
    const QStringList many = tagged(FinderTaggedFileSearch::maximumResults);
    std::optional<int> written;
    deletion.remove(QStringLiteral("Old"), {}, [&](int count) { written = count; });
    ASSERT_TRUE(tagDeletionSettles([&] { return walker->started.size() == 1; }));
    walker->send(0, many, false);
    walker->send(0, {}, true);
    ASSERT_TRUE(tagDeletionSettles([&] { return written.has_value(); }));
    EXPECT_EQ(*written, FinderTaggedFileSearch::maximumResults);
    EXPECT_EQ(walker->started.size(), 1u) << "the walk ended the tree: no second walk";
}

TEST_F(FinderDrawerTagDeletionTest, AFullAnswerIsFollowedByAnotherWalkAndACancelledDeletionWritesNoMore)
{
    const QStringList many = tagged(FinderTaggedFileSearch::maximumResults + 1);
    std::optional<int> written;
    deletion.remove(QStringLiteral("Old"), {}, [&](int count) { written = count; });
    ASSERT_TRUE(tagDeletionSettles([&] { return walker->started.size() == 1; }));
    walker->send(0, many, false);
    ASSERT_TRUE(tagDeletionSettles([&] { return walker->started.size() == 2; })) << "a full answer walks again";
    EXPECT_FALSE(written.has_value());
    EXPECT_EQ(fake.writes + fake.removals, FinderTaggedFileSearch::maximumResults + 1);

    deletion.cancel();
    EXPECT_TRUE(walker->started[1].run->isStopped());
    EXPECT_EQ(deletion.runningCount(), 0);
    walker->send(1, {QStringLiteral("/home/u/far/away.txt")}, true);
    settleWriter();
    EXPECT_EQ(fake.values.value(QStringLiteral("/home/u/far/away.txt")), QByteArray("Old")) << "nothing written after the cancel";
    EXPECT_FALSE(written.has_value()) << "a cancelled deletion does not answer";
}

TEST(FinderDrawerTagWriterToggle, TheToggleWorksOnWhatTheFileHoldsWhenItRuns)
{
    struct Case {
        const char* what;
        QByteArray before;
        QString tag;
        QByteArray after;
    };
    const Case cases[] = {
        {"added at the end", "Work", QStringLiteral("Home"), "Work,Home"},
        {"every copy removed, labels cleaned off", "Home,Work\n4,Home", QStringLiteral("Home"), "Work"},
        {"a colour under its other spelling", "红色,Work", QStringLiteral("Red"), "Work"},
        {"the last tag removes the attribute", "Home", QStringLiteral("Home"), {}},
        {"another case is another tag", "home", QStringLiteral("Home"), "home,Home"},
    };
    for (const Case& c : cases) {
        FakeTagAttributes fake;
        const QString path = QStringLiteral("/t/file");
        if (!c.before.isEmpty())
            fake.values.insert(path, c.before);
        FinderDrawerTagWriter writer(fake.store());
        std::optional<Tags::WriteOutcome> outcome;
        writer.toggleTag(path, c.tag, [&](Tags::WriteOutcome done) { outcome = done; });
        ASSERT_TRUE(tagDeletionSettles([&] { return outcome.has_value(); })) << c.what;
        EXPECT_EQ(fake.values.value(path), c.after) << c.what;
    }
}

} // namespace
