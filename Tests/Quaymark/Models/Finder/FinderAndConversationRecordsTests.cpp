#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

QUrl file(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

FinderDrawerFileItem item(const char* path, std::optional<QUrl> target = std::nullopt)
{
    const QUrl url = file(path);
    return {QString::fromUtf8(path), url.fileName(), url, target, target.value_or(url), true, target.has_value(),
            false, 2, {QStringLiteral("Red")}, QStringLiteral("Folder"), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt};
}

TEST(FinderDrawerFileItem, EveryFieldCountsForEqualityAndHash)
{
    const FinderDrawerFileItem a = item("/Users/u/Docs");
    FinderDrawerFileItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 9), qHash(b, 9));
    b.lastOpenedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    EXPECT_NE(a, b);
    FinderDrawerFileItem retagged = a;
    retagged.tagNames = {QStringLiteral("Red"), QStringLiteral("Blue")};
    EXPECT_NE(a, retagged);
}

TEST(FinderDrawerFolder, AliasFoldersAreShownWhereTheAliasLies)
{
    const FinderSidebarItem home{QStringLiteral("/Users/u"), QStringLiteral("u"), file("/Users/u")};
    const FinderDrawerFileItem link = item("/Users/u/Link", file("/Volumes/Data/Work"));
    const FinderDrawerFolder root = FinderDrawerFolder::root(home, {link});
    EXPECT_EQ(root.displayURL, std::nullopt);
    EXPECT_EQ(root.iconURL, std::nullopt);

    const FinderDrawerFolder aliasFolder = FinderDrawerFolder::openedFrom(link, root);
    EXPECT_EQ(aliasFolder.id, "/Users/u/Link");
    EXPECT_EQ(aliasFolder.url, file("/Volumes/Data/Work"));
    EXPECT_EQ(aliasFolder.displayURL, file("/Users/u/Link"));
    EXPECT_TRUE(aliasFolder.isAlias);
    EXPECT_TRUE(aliasFolder.items.isEmpty());
    EXPECT_EQ(aliasFolder.labelNumber, 2);

    const FinderDrawerFolder docs = FinderDrawerFolder::openedFrom(item("/Volumes/Data/Work/Docs"), aliasFolder);
    EXPECT_EQ(docs.url, file("/Volumes/Data/Work/Docs"));
    EXPECT_EQ(docs.displayURL, file("/Users/u/Link/Docs"));

    // Not below the parent's real place (a sibling with a common prefix): shown where it is.
    const FinderDrawerFolder sibling = FinderDrawerFolder::openedFrom(item("/Volumes/Data/Workshop"), aliasFolder);
    EXPECT_EQ(sibling.displayURL, file("/Volumes/Data/Workshop"));

    FinderDrawerFolder relisted = aliasFolder;
    relisted.items = {item("/Volumes/Data/Work/A")};
    EXPECT_NE(aliasFolder, relisted);
}

TEST(MountedVolumeInfo, MountAndImageStateFollowTheirURLs)
{
    MountedVolumeInfo image;
    image.id = QStringLiteral("dmg:/Users/u/Downloads/Tool.dmg");
    image.sourceImageURL = file("/Users/u/Downloads/Tool.dmg");
    EXPECT_TRUE(image.isDiskImage());
    EXPECT_FALSE(image.isMounted());
    image.mountURL = file("/Volumes/Tool");
    EXPECT_TRUE(image.isMounted());
}

TEST(DivedSidebarProjectInfo, PinnedGroupHasOnlyThePinnedFlag)
{
    const auto pinned = DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("claude:pinned"), {});
    EXPECT_EQ(pinned.id, "claude:pinned");
    EXPECT_TRUE(pinned.threads.isEmpty());
    EXPECT_TRUE(pinned.isPinnedThreads);
    EXPECT_FALSE(pinned.isCollapsedByDefault || pinned.showsEmptyState || pinned.isCustomSection);
    EXPECT_EQ(pinned.path, std::nullopt);
    EXPECT_EQ(pinned.sectionID, std::nullopt);
    EXPECT_TRUE(pinned.sectionItemOrder.isEmpty());
    EXPECT_FALSE(pinned.name.isEmpty());
}

TEST(DivedSidebarThreadInfo, EveryFlagCountsForEquality)
{
    const DivedSidebarThreadInfo a{QStringLiteral("t1"), QStringLiteral("Task"),
                                   QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC), false, false, false, false};
    DivedSidebarThreadInfo b = a;
    b.isMarkedUnreadInApp = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a, 0), qHash(DivedSidebarThreadInfo(a), 0));

    const auto group = DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("pinned-threads"), {a});
    auto changed = group;
    changed.threads[0] = b;
    EXPECT_NE(group, changed);
}

} // namespace
