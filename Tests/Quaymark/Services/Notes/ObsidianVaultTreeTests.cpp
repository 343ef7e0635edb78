#include "ObsidianVaultFixture.hpp"

#include "Services/Notes/Obsidian/ObsidianVaultTree.hpp"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

using namespace quaymark;
using namespace quaymark::obsidian_test;

namespace obsidian_vault_tree_test {

using Kind = NotionSidebarGroupKind;

class ObsidianVaultTreeTest : public ObsidianVaultFixture {};

TEST_F(ObsidianVaultTreeTest, SortsEveryFolderInTheVaultsOrder)
{
    // Files dated so that name order and date order differ; a subfolder holds the same mix.
    for (const QString& folder : {QString(), QStringLiteral("Sub/")}) {
        note(folder + QStringLiteral("Note 10.md"), 30);
        note(folder + QStringLiteral("Note 2.md"), 10);
        note(folder + QStringLiteral("alpha.md"), 20);
    }
    QDir().mkpath(vault + QStringLiteral("/Beta"));
    QDir().mkpath(vault + QStringLiteral("/Sub/Inner"));
    struct Case {
        QByteArray order;
        QStringList titles;
    };
    const std::vector<Case> cases{
        {R"({"fileSortOrder":"alphabetical"})",
         {"Beta", "Sub", ">Inner", ">alpha", ">Note 2", ">Note 10", "alpha", "Note 2", "Note 10"}},
        {R"({"fileSortOrder":"alphabeticalReverse"})",
         {"Sub", ">Inner", ">Note 10", ">Note 2", ">alpha", "Beta", "Note 10", "Note 2", "alpha"}},
        {R"({"fileSortOrder":"byModifiedTime"})",
         {"Beta", "Sub", ">Inner", ">Note 2", ">alpha", ">Note 10", "Note 2", "alpha", "Note 10"}},
        {R"({"fileSortOrder":"byModifiedTimeReverse"})",
         {"Beta", "Sub", ">Inner", ">Note 10", ">alpha", ">Note 2", "Note 10", "alpha", "Note 2"}},
        {R"({"fileSortOrder":"sideways"})",
         {"Beta", "Sub", ">Inner", ">alpha", ">Note 2", ">Note 10", "alpha", "Note 2", "Note 10"}},
        {R"({"fileSortOrder":7})", {"Beta", "Sub", ">Inner", ">alpha", ">Note 2", ">Note 10", "alpha", "Note 2", "Note 10"}},
    };
    for (const Case& c : cases) {
        write(vault + QStringLiteral("/.obsidian/app.json"), c.order);
        EXPECT_EQ(titles(group(snapshot(), Kind::Files)), c.titles) << c.order.constData();
    }
}

TEST_F(ObsidianVaultTreeTest, CreatedOrdersFollowCreationWhereTheFileSystemKeepsIt)
{
    // Written in this order, each once the file system's clock has moved on from the one before;
    // dated the same way, so a file system without birth times agrees.
    QDateTime previous;
    for (const auto& [name, minutes] : {std::pair("first.md", 30), std::pair("second.md", 20), std::pair("third.md", 10)}) {
        QDeadlineTimer deadline(5000);
        while (previous.isValid() && !deadline.hasExpired()) {
            QFile probe(vault + QStringLiteral("/.probe"));
            ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
            probe.close();
            const QDateTime born = QFileInfo(probe.fileName()).birthTime();
            probe.remove();
            if (!born.isValid() || born > previous)
                break;
            QThread::msleep(1);
        }
        const QString path = note(QString::fromLatin1(name), minutes);
        previous = QFileInfo(path).birthTime();
    }
    write(vault + QStringLiteral("/.obsidian/app.json"), R"({"fileSortOrder":"byCreatedTime"})");
    EXPECT_EQ(titles(group(snapshot(), Kind::Files)), QStringList({"third", "second", "first"}));
    write(vault + QStringLiteral("/.obsidian/app.json"), R"({"fileSortOrder":"byCreatedTimeReverse"})");
    EXPECT_EQ(titles(group(snapshot(), Kind::Files)), QStringList({"first", "second", "third"}));
}

TEST_F(ObsidianVaultTreeTest, ShowsTheKnownExtensionsAndNoHiddenItems)
{
    note(QStringLiteral("a.md"));
    note(QStringLiteral("b.txt"));
    note(QStringLiteral("c.PNG"));
    note(QStringLiteral(".hidden.md"));
    note(QStringLiteral(".obsidian/workspace.json"));
    QDir().mkpath(vault + QStringLiteral("/Empty"));
    const QList<NotionSidebarEntry> files = group(snapshot(), Kind::Files);
    EXPECT_EQ(titles(files), QStringList({"Empty", "a", "c.PNG"}));
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0].isFolder);
    EXPECT_TRUE(files[0].hasChildren) << "a folder with nothing shown still offers to unfold";
    EXPECT_EQ(files[1].filePath, vault + QStringLiteral("/a.md"));
    EXPECT_EQ(files[1].id, ObsidianNoteService::id(vault + QStringLiteral("/a.md")));
    EXPECT_EQ(files[1].source.userID, "obsidian");
    EXPECT_EQ(files[1].source.spaceID, vault);
    EXPECT_TRUE(files[1].editedAt.has_value());
}

TEST_F(ObsidianVaultTreeTest, AFileIsShownByItsLastExtensionInAnyCase)
{
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("Plan.md"), true},          {QStringLiteral("Plan.Md"), true},
        {QStringLiteral("Board.CANVAS"), true},     {QStringLiteral("clip.webm"), true},
        {QStringLiteral("archive.md.txt"), false},  {QStringLiteral("notes.txt.md"), true},
        {QStringLiteral("Plan.mdx"), false},        {QStringLiteral("Plan.m"), false},
        {QStringLiteral("md"), false},              {QStringLiteral("Plan."), false},
        {QStringLiteral("Straße.JPEG"), true},      {QStringLiteral("Photo.jpe"), false},
    };
    for (const auto& [name, shown] : cases)
        note(name);
    QStringList listed;
    for (const NotionSidebarEntry& entry : group(snapshot(), Kind::Files))
        listed << QFileInfo(entry.filePath.value_or(QString())).fileName();
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(listed.contains(name), shown) << name.toStdString();
}

TEST_F(ObsidianVaultTreeTest, BuildsEachBookmarkKind)
{
    note(QStringLiteral("Notes/a.md"));
    note(QStringLiteral("Notes/b.md"));
    note(QStringLiteral("Projects/plan.md"));
    write(vault + QStringLiteral("/.obsidian/bookmarks.json"), R"({"items":[
        {"type":"file","path":"Notes/a.md"},
        {"type":"heading","path":"Notes/a.md","title":"Intro","subpath":"#Intro"},
        {"type":"block","path":"Notes/b.md"},
        {"type":"file","path":"Notes/deleted.md"},
        {"type":"search","query":"x"},
        {"title":"no type","path":"Notes/a.md"},
        {"type":"folder","path":"Projects"},
        {"type":"group","title":"Work","items":[{"type":"file","path":"Notes/b.md"},{"type":"group","title":"Empty","items":[]}]}
    ]})");
    const NotionSidebarSnapshot read = snapshot();
    EXPECT_FALSE(read.isIncomplete) << "a bookmark whose file is gone is left out quietly";
    const QList<NotionSidebarEntry> bookmarks = group(read, Kind::Favorites);
    EXPECT_EQ(titles(bookmarks), QStringList({"a", "Intro", "b", "Projects", ">plan", "Work", ">b", ">Empty"}));
    ASSERT_EQ(bookmarks.size(), 8);
    EXPECT_EQ(bookmarks[1].filePath, vault + QStringLiteral("/Notes/a.md"));
    EXPECT_EQ(bookmarks[1].id, bookmarks[0].id) << "one note, one id";
    EXPECT_TRUE(bookmarks[3].isFolder);
    EXPECT_EQ(bookmarks[4].ancestors, QList<QUuid>{bookmarks[3].id});
    const NotionSidebarEntry& work = bookmarks[5];
    EXPECT_TRUE(work.isFolder);
    EXPECT_FALSE(work.filePath.has_value());
    EXPECT_TRUE(work.hasChildren);
    EXPECT_EQ(bookmarks[6].ancestors, QList<QUuid>{work.id});
    EXPECT_FALSE(bookmarks[7].hasChildren);
    EXPECT_EQ(read.groups.first().id, Kind::Favorites) << "bookmarks come before the files";
}

TEST_F(ObsidianVaultTreeTest, TwoGroupsOfOneTitleKeepTheirOwnIds)
{
    note(QStringLiteral("a.md"));
    write(vault + QStringLiteral("/.obsidian/bookmarks.json"), R"({"items":[
        {"type":"group","title":"Later","items":[{"type":"file","path":"a.md"}]},
        {"type":"group","title":"Later","items":[]}]})");
    const QList<NotionSidebarEntry> bookmarks = group(snapshot(), Kind::Favorites);
    ASSERT_EQ(bookmarks.size(), 3);
    EXPECT_NE(bookmarks[0].id, bookmarks[2].id);
    EXPECT_NE(bookmarks[1].rowID(), bookmarks[2].rowID());
}

TEST_F(ObsidianVaultTreeTest, RefusesBookmarksThatLeaveTheVault)
{
    note(QStringLiteral("inside.md"));
    const QString outside = note(home.filePath(QStringLiteral("secret/outside.md")));
    QDir().mkpath(home.filePath(QStringLiteral("secret/folder")));
    ASSERT_EQ(QFile::link(home.filePath(QStringLiteral("secret")), vault + QStringLiteral("/escape")), true);
    ASSERT_EQ(QFile::link(vault + QStringLiteral("/inside.md"), vault + QStringLiteral("/alias.md")), true);
    write(vault + QStringLiteral("/.obsidian/bookmarks.json"), QStringLiteral(R"({"items":[
        {"type":"file","path":"../../secret/outside.md"},
        {"type":"file","path":"%1"},
        {"type":"file","path":"escape/outside.md"},
        {"type":"folder","path":"escape/folder"},
        {"type":"folder","path":"Sub/../../../secret"},
        {"type":"file","path":"alias.md"},
        {"type":"file","path":"./inside.md"}]})")
                                                                   .arg(outside)
                                                                   .toUtf8());
    const QList<NotionSidebarEntry> bookmarks = group(snapshot(), Kind::Favorites);
    EXPECT_EQ(titles(bookmarks), QStringList({"alias", "inside"})) << "only targets that resolve inside the vault";
    for (const NotionSidebarEntry& entry : bookmarks)
        EXPECT_TRUE(entry.filePath->startsWith(vault + u'/')) << qPrintable(*entry.filePath);
}

TEST_F(ObsidianVaultTreeTest, StopsAtFiveThousandEntriesInPreOrder)
{
    for (int folder = 0; folder < 6; ++folder) {
        const QString path = vault + QStringLiteral("/F%1").arg(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        for (int i = 0; i < 1000; ++i) {
            QFile file(path + QStringLiteral("/n%1.md").arg(i, 4, 10, QChar(u'0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    const NotionSidebarSnapshot read = snapshot();
    EXPECT_TRUE(read.isIncomplete);
    const QList<NotionSidebarEntry> files = group(read, Kind::Files);
    ASSERT_EQ(files.size(), ObsidianVaultTree::maximumEntries);
    EXPECT_EQ(files.last().title, "n0994") << "five folders and the first 995 notes of the fifth";
    EXPECT_EQ(files.at(4 * 1001).title, "F4");
}

TEST_F(ObsidianVaultTreeTest, StopsTwelveFoldersDeep)
{
    QString path = vault;
    for (int depth = 0; depth < 14; ++depth)
        path += QStringLiteral("/d%1").arg(depth);
    ASSERT_TRUE(QDir().mkpath(path));
    const NotionSidebarSnapshot read = snapshot();
    EXPECT_TRUE(read.isIncomplete);
    const QList<NotionSidebarEntry> files = group(read, Kind::Files);
    ASSERT_EQ(files.size(), 13);
    EXPECT_EQ(files.last().ancestors.size(), ObsidianVaultTree::maximumAncestors);

    // Exactly as deep as allowed: an empty folder at the limit does not cut anything.
    QDir(vault + QStringLiteral("/d0/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/d13")).removeRecursively();
    EXPECT_FALSE(snapshot().isIncomplete);
}

TEST_F(ObsidianVaultTreeTest, AnEmptyVaultWithoutBookmarksHasNoGroups)
{
    EXPECT_TRUE(snapshot().groups.isEmpty());
}

} // namespace obsidian_vault_tree_test
