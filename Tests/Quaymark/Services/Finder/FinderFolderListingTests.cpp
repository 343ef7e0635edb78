// Folder listings over a temporary tree: hidden names, the ".hidden" file, symbolic links as
// aliases, tags, kinds, dates and the order of the items.
#include "Files/ExtendedAttributes.hpp"
#include "Services/Finder/FinderFolderListing.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Services/Finder/Tags/FinderUserTags.hpp"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace quaymark {
namespace {

class FinderFolderListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"c", "Photos.photoslibrary", "deep/inner"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
        for (const char* file : {"b.txt", "A.txt", "file 10.txt", "file 9.txt", ".dot", "listed-hidden.txt", ".DS_Store"})
            write(file, "hello");
        write(".hidden", "listed-hidden.txt\r\nnot-there\n\nsub/name\n");
        ASSERT_EQ(::symlink(QFile::encodeName(path("c")).constData(), QFile::encodeName(path("link-to-c")).constData()), 0);
        ASSERT_EQ(::symlink("missing-target", QFile::encodeName(path("zz-broken")).constData()), 0);
    }
    void write(const char* name, const QByteArray& contents)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    QString path(const char* name) const { return root.path() + QLatin1Char('/') + QString::fromUtf8(name); }
    static QStringList names(const QList<FinderDrawerFileItem>& items)
    {
        QStringList result;
        for (const FinderDrawerFileItem& item : items)
            result << item.name;
        return result;
    }
    static const FinderDrawerFileItem* find(const QList<FinderDrawerFileItem>& items, const char* name)
    {
        for (const FinderDrawerFileItem& item : items)
            if (item.name == QString::fromUtf8(name))
                return &item;
        return nullptr;
    }

    QTemporaryDir root;
};

TEST_F(FinderFolderListingTest, FoldersFirstThenNamesAsPeopleReadThem)
{
    const QList<FinderDrawerFileItem> items = FinderSidebarService::contents(root.path(), false);
    EXPECT_EQ(names(items), QStringList({"c", "deep", "link-to-c", "A.txt", "b.txt", "file 9.txt", "file 10.txt", "zz-broken"}))
        << "no dot names, no names of .hidden, no housekeeping files";
    for (const FinderDrawerFileItem& item : items) {
        EXPECT_EQ(item.id, path(item.name.toUtf8().constData()));
        EXPECT_EQ(item.url, QUrl::fromLocalFile(item.id));
        EXPECT_FALSE(item.isHidden);
        EXPECT_FALSE(item.addedAt.has_value()) << "no date added on Linux";
        EXPECT_TRUE(item.modifiedAt.has_value());
        EXPECT_TRUE(item.lastOpenedAt.has_value());
    }
}

TEST_F(FinderFolderListingTest, HiddenItemsShowWhenAskedButHousekeepingNever)
{
    const QList<FinderDrawerFileItem> items = FinderSidebarService::contents(root.path(), true);
    const QStringList listed = names(items);
    for (const char* name : {".dot", ".hidden", "listed-hidden.txt"}) {
        const FinderDrawerFileItem* item = find(items, name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isHidden) << name;
    }
    EXPECT_FALSE(find(items, "A.txt")->isHidden);
    EXPECT_FALSE(listed.contains(QStringLiteral(".DS_Store")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Photos.photoslibrary")));
    EXPECT_EQ(listed.size(), 11);
}

TEST_F(FinderFolderListingTest, SymbolicLinksAreAliasesWithTheirTargets)
{
    const QList<FinderDrawerFileItem> items = FinderSidebarService::contents(root.path(), false);
    const FinderDrawerFileItem* link = find(items, "link-to-c");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isAlias);
    EXPECT_TRUE(link->isDirectory) << "a link to a folder is among the folders";
    ASSERT_TRUE(link->targetURL.has_value());
    EXPECT_EQ(*link->targetURL, QUrl::fromLocalFile(QDir(path("c")).canonicalPath()));
    EXPECT_EQ(link->iconURL, *link->targetURL);
    EXPECT_FALSE(link->fileSize.has_value());

    const FinderDrawerFileItem* broken = find(items, "zz-broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->isAlias);
    EXPECT_FALSE(broken->isDirectory);
    EXPECT_FALSE(broken->targetURL.has_value());
    EXPECT_EQ(broken->iconURL, broken->url);

    const FinderDrawerFileItem* plain = find(items, "A.txt");
    EXPECT_FALSE(plain->isAlias);
    EXPECT_EQ(plain->fileSize, 5);
    QMimeDatabase mimes;
    EXPECT_EQ(plain->kind, mimes.mimeTypeForName(QStringLiteral("text/plain")).comment());
    EXPECT_EQ(find(items, "c")->kind, mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment());
    EXPECT_FALSE(plain->kind.isEmpty());
}

TEST_F(FinderFolderListingTest, TagsComeFromTheXdgAttribute)
{
    if (!platform::ExtendedAttributes::write(path("A.txt"), platform::ExtendedAttributes::tagsName, "Plain,Red\n6, ,Bad\nx,Blue\n4"))
        GTEST_SKIP() << "this file system keeps no user attributes";
    const QList<FinderDrawerFileItem> items = FinderSidebarService::contents(root.path(), false);
    const FinderDrawerFileItem* tagged = find(items, "A.txt");
    EXPECT_EQ(tagged->tagNames, QStringList({"Plain", "Red", "Bad", "Blue"}));
    EXPECT_EQ(tagged->labelNumber, 6) << "the first label above 0";
    EXPECT_TRUE(find(items, "b.txt")->tagNames.isEmpty());
    EXPECT_EQ(find(items, "b.txt")->labelNumber, 0);
}

TEST_F(FinderFolderListingTest, LongTagValuesAndTagsBehindALinkAreListedToo)
{
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("Project tag %1").arg(i, 6, 10, QLatin1Char('0')));
    const QByteArray value = many.join(u',').toUtf8();
    ASSERT_GT(value.size(), 512) << "longer than one small read";
    if (!platform::ExtendedAttributes::write(path("file 9.txt"), platform::ExtendedAttributes::tagsName, value)
        || !platform::ExtendedAttributes::write(path("c"), platform::ExtendedAttributes::tagsName, "Green\n2"))
        GTEST_SKIP() << "this file system keeps no user attributes";
    const QList<FinderDrawerFileItem> items = FinderSidebarService::contents(root.path(), false);
    EXPECT_EQ(find(items, "file 9.txt")->tagNames, many);
    EXPECT_EQ(find(items, "c")->tagNames, QStringList{"Green"});
    EXPECT_EQ(find(items, "link-to-c")->tagNames, QStringList{"Green"}) << "a link shows its target's tags";
    EXPECT_EQ(find(items, "link-to-c")->labelNumber, 2);
    EXPECT_TRUE(find(items, "zz-broken")->tagNames.isEmpty());
}

TEST(FinderUserTagsTest, EntriesGiveNamesAndLabels)
{
    const QList<std::pair<QByteArray, QList<FinderUserTag>>> cases{
        {"", {}},
        {"Work", {{"Work", 0}}},
        {"Work,Home", {{"Work", 0}, {"Home", 0}}},
        {" Work \n2,Red\n6", {{"Work", 2}, {"Red", 6}}},
        {"Blank\n,\n5, \t ,Neg\n-3,Plus\n+7", {{"Blank", 0}, {"Neg", -3}, {"Plus", 7}}},
        {"Odd\n 6,Text\nsix,Extra\n3\n9", {{"Odd", 0}, {"Text", 0}, {"Extra", 3}}},
        {",,,", {}},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FinderUserTags::parse(value), expected) << value.constData();
    EXPECT_EQ(FinderUserTags::labelNumber({{"A", 0}, {"B", -1}, {"C", 4}, {"D", 6}}), 4);
    QByteArray many;
    for (int i = 0; i < 500; ++i)
        many += "t" + QByteArray::number(i) + ',';
    EXPECT_EQ(FinderUserTags::parse(many).size(), FinderUserTags::kMaximumTags);
}

TEST_F(FinderFolderListingTest, FoldersThatCannotBeListedAreEmpty)
{
    EXPECT_TRUE(FinderSidebarService::contents(path("missing"), true).isEmpty());
    EXPECT_TRUE(FinderSidebarService::contents(path("A.txt"), true).isEmpty());
    EXPECT_FALSE(FinderSidebarService::folderSnapshot(QUrl::fromLocalFile(path("A.txt"))).has_value());
    EXPECT_FALSE(FinderSidebarService::folderSnapshot(QUrl::fromLocalFile(path("missing"))).has_value());
    const std::optional<FinderDrawerFolder> deep = FinderSidebarService::folderSnapshot(QUrl::fromLocalFile(path("deep/")));
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep->id, path("deep")) << "no id given: the path";
    EXPECT_EQ(names(deep->items), QStringList({"inner"}));
    EXPECT_EQ(FinderSidebarService::folderSnapshot(QUrl::fromLocalFile(path("deep")), QStringLiteral("recent:x"))->id,
              QStringLiteral("recent:x"));
}

TEST_F(FinderFolderListingTest, AnUnreadableFolderIsEmptyAndNoSnapshot)
{
    ASSERT_TRUE(QFile::setPermissions(path("deep"), QFileDevice::Permissions()));
    const bool readable = ::access(QFile::encodeName(path("deep")).constData(), R_OK) == 0;
    const auto listed = FinderSidebarService::contents(path("deep"), true);
    const auto snapshot = FinderSidebarService::folderSnapshot(QUrl::fromLocalFile(path("deep")));
    QFile::setPermissions(path("deep"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (readable)
        GTEST_SKIP() << "running as a user who reads every folder";
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_FALSE(snapshot.has_value());
}

TEST_F(FinderFolderListingTest, FileItemsKeepTheirOrderAndLeaveHiddenAndMissingOut)
{
    const QList<QUrl> urls{QUrl::fromLocalFile(path("b.txt")),       QUrl::fromLocalFile(path(".dot")),
                           QUrl::fromLocalFile(path("listed-hidden.txt")), QUrl::fromLocalFile(path("gone.txt")),
                           QUrl::fromLocalFile(path(".DS_Store")), QUrl(QStringLiteral("https://example.org/a")),
                           QUrl::fromLocalFile(path("c/")),           QUrl::fromLocalFile(path("A.txt"))};
    const QList<FinderDrawerFileItem> items = FinderSidebarService::fileItems(urls);
    EXPECT_EQ(names(items), QStringList({"b.txt", "c", "A.txt"}));
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1].isDirectory);
    EXPECT_EQ(items[1].id, path("c"));
}

// A ".hidden" file up to its size bound is read, a larger one not at all; names past their bound are
// left out.
TEST(FinderFolderListingHiddenFileTest, TheFileAndItsNamesAreReadUpToTheirBounds)
{
    QTemporaryDir folder;
    const auto writeHidden = [&folder](const QByteArray& contents) {
        QFile file(folder.filePath(QStringLiteral(".hidden")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    };
    const QByteArray first("first\n");
    writeHidden(first + QByteArray(FinderFolderListing::kMaximumHiddenFileBytes - first.size(), '\n'));
    EXPECT_EQ(FinderFolderListing::hiddenNames(folder.path()), QSet<QString>{"first"});
    writeHidden(first + QByteArray(FinderFolderListing::kMaximumHiddenFileBytes + 1 - first.size(), '\n'));
    EXPECT_TRUE(FinderFolderListing::hiddenNames(folder.path()).isEmpty());

    QByteArray many;
    for (qsizetype i = 0; i <= FinderFolderListing::kMaximumHiddenNames; ++i)
        many += "n" + QByteArray::number(i) + "\n";
    const QSet<QString> names = FinderFolderListing::parseHiddenNames(many);
    EXPECT_EQ(names.size(), FinderFolderListing::kMaximumHiddenNames);
    EXPECT_TRUE(names.contains(QStringLiteral("n%1").arg(FinderFolderListing::kMaximumHiddenNames - 1)));
    EXPECT_FALSE(names.contains(QStringLiteral("n%1").arg(FinderFolderListing::kMaximumHiddenNames)));
}

// A folder larger than one run of entries: the runs, read side by side, come back as one listing in
// the same order, with the hidden names of every run left out, a tag from a late run and the cut.
TEST(FinderFolderListingLargeFolderTest, ManyEntriesListAsOneOrderedListing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    constexpr int files = 2600;
    QStringList expectedFiles;
    QStringList expectedFolders;
    QByteArray hiddenFile;
    for (int i = 0; i < files; ++i) {
        const QString name = (i % 2 ? QStringLiteral("File %1.txt") : QStringLiteral("file %1.md")).arg(files - i);
        if (i % 400 == 7) {
            ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Folder %1").arg(i)));
            expectedFolders << QStringLiteral("Folder %1").arg(i);
        }
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile dot(root.filePath(u'.' + name));
        ASSERT_TRUE(dot.open(QIODevice::WriteOnly));
        if (i % 100 == 3)
            hiddenFile += name.toUtf8() + '\n';
        else
            expectedFiles << name;
    }
    QFile hidden(root.filePath(QStringLiteral(".hidden")));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write(hiddenFile);
    hidden.close();
    const bool tagged = platform::ExtendedAttributes::write(root.filePath(QStringLiteral("File 1.txt")),
                                                            platform::ExtendedAttributes::tagsName, "Late\n3");

    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(expectedFolders.begin(), expectedFolders.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    std::stable_sort(expectedFiles.begin(), expectedFiles.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    const QStringList expected = expectedFolders + expectedFiles;

    const QList<FinderDrawerFileItem> items = FinderFolderListing::contents(root.path(), false, 100000);
    QStringList listed;
    for (const FinderDrawerFileItem& item : items)
        listed << item.name;
    EXPECT_EQ(listed, expected);
    for (const FinderDrawerFileItem& item : items) {
        ASSERT_EQ(item.id, root.filePath(item.name));
        ASSERT_FALSE(item.kind.isEmpty()) << item.name.toStdString();
        ASSERT_EQ(item.isDirectory, item.name.startsWith(QLatin1String("Folder")));
    }
    if (tagged) {
        const auto late = std::find_if(items.cbegin(), items.cend(), [](const FinderDrawerFileItem& item) { return item.name == QLatin1String("File 1.txt"); });
        ASSERT_NE(late, items.cend());
        EXPECT_EQ(late->tagNames, QStringList{QStringLiteral("Late")});
        EXPECT_EQ(late->labelNumber, 3);
    }
    EXPECT_EQ(FinderFolderListing::contents(root.path(), true, 100000).size(), 2 * files + 1 + expectedFolders.size());
    const QList<FinderDrawerFileItem> cut = FinderFolderListing::contents(root.path(), false, 500);
    ASSERT_EQ(cut.size(), 500);
    EXPECT_EQ(cut.last().name, expected[499]);
}

TEST(FinderFolderListingHiddenFileTest, NamesAreWholeLines)
{
    EXPECT_EQ(FinderFolderListing::parseHiddenNames("a\r\n b\n\nc/d\nlast"), QSet<QString>({"a", " b", "last"}));
}

} // namespace
} // namespace quaymark
