#pragma once

#include "App/Notes/NotionCacheBuilder.hpp"
#include "Services/Notes/Notion/NotionCacheDatabase.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quaymark::notion_test {

inline const QString user = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString otherUser = QStringLiteral("22222222-2222-4222-8222-222222222222");
inline const QString space = QStringLiteral("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
inline const QString otherSpace = QStringLiteral("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb");
inline const QString spaceView = QStringLiteral("cccccccc-cccc-4ccc-8ccc-cccccccccccc");

// The page id of a number: "00000000-0000-4000-8000-<n as 12 hex digits>".
inline QString pageID(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 16, QLatin1Char('0'));
}

inline NotionCacheBuilder::Block page(int n, const QString& title, std::optional<int> parent = std::nullopt,
                                      const QList<int>& children = {})
{
    QStringList childIDs;
    for (int child : children)
        childIDs.append(pageID(child));
    return NotionCacheBuilder::page(pageID(n), title, user, space, std::nullopt,
                                    parent ? std::optional<QString>(pageID(*parent)) : std::nullopt, childIDs);
}

// A Notion folder in a temporary directory: its cache written by the builder, a state file naming
// the user and space, or none.
struct NotionTestFolder {
    QTemporaryDir dir;
    NotionCacheBuilder cache;

    NotionTestFolder()
    {
        cache.userRoots.append({user, NotionCacheBuilder::idList({spaceView})});
        cache.spaceViews.append({spaceView, space, user, 1, NotionCacheBuilder::idList({}), NotionCacheBuilder::idList({})});
    }
    QString path() const { return dir.path(); }
    QString databasePath() const { return dir.filePath(QStringLiteral("notion.db")); }
    void setFavorites(const QList<int>& pages) { cache.spaceViews[0].bookmarkedPages = idsOf(pages); }
    void setPrivatePages(const QList<int>& pages) { cache.spaceViews[0].privatePages = idsOf(pages); }
    static QString idsOf(const QList<int>& pages)
    {
        QStringList ids;
        for (int n : pages)
            ids.append(pageID(n));
        return NotionCacheBuilder::idList(ids);
    }
    void write() const { ASSERT_TRUE(cache.write(databasePath())); }
    void writeState(const QByteArray& json) const
    {
        QFile file(dir.filePath(QStringLiteral("state.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    std::unique_ptr<NotionCacheDatabase> open(std::shared_ptr<NotionSidebarCancellation> cancellation = nullptr,
                                              double budget = 30.0) const
    {
        auto database = NotionCacheDatabase::open(databasePath(), cancellation ? cancellation : std::make_shared<NotionSidebarCancellation>(), budget);
        EXPECT_TRUE(database.has_value());
        return database ? std::move(*database) : nullptr;
    }
};

} // namespace quaymark::notion_test
