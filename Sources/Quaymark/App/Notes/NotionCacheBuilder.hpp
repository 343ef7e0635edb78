#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// Writes a Notion cache file with the tables and columns the reader uses: pages and other blocks,
// collections, the signed-in users, their space views (favourites and private pages) and custom
// emoji. The demo home and the tests write their caches through it. Values are bound, never
// spliced into statements.
class NotionCacheBuilder {
public:
    // One "block" row; a field left none is stored as NULL.
    struct Block {
        QString id;
        QString type = QStringLiteral("page");
        std::optional<QString> properties; // JSON; "$.title" holds the rich-text title
        std::optional<QString> format;     // JSON; "$.page_icon", "$.collection_pointer.id"
        std::optional<QString> content;    // JSON array of child ids
        std::optional<QString> parentID;
        std::optional<QString> collectionID;
        QString spaceID;
        QString userID;
        std::optional<QString> role;
        int alive = 1;
        std::optional<qint64> editedAt; // milliseconds since 1970
    };
    struct Collection {
        QString id;
        std::optional<QString> name; // rich-text JSON
        std::optional<QString> icon;
        QString userID;
        int alive = 1;
    };
    struct SpaceView {
        QString id;
        QString spaceID;
        QString userID;
        int alive = 1;
        std::optional<QString> bookmarkedPages; // JSON array of ids
        std::optional<QString> privatePages;    // JSON array of ids
    };
    struct UserRoot {
        std::optional<QString> id;
        std::optional<QString> spaceViews; // JSON array of space-view ids
    };
    struct CustomEmoji {
        QString id;
        QString url;
        QString userID;
        int alive = 1;
    };

    // Rich text of one plain segment: [["text"]].
    static QString richText(const QString& text);
    // A JSON array of the texts.
    static QString idList(const QStringList& ids);
    // A page block of the user and space, titled, with an optional icon, parent and children.
    static Block page(const QString& id, const QString& title, const QString& userID, const QString& spaceID,
                      const std::optional<QString>& icon = std::nullopt, const std::optional<QString>& parentID = std::nullopt,
                      const QStringList& children = {});
    // A content block (a paragraph, a heading …) of a page.
    static Block textBlock(const QString& id, const QString& type, const QString& text, const QString& parentID,
                           const QString& userID, const QString& spaceID);

    QList<Block> blocks;
    QList<Collection> collections;
    QList<SpaceView> spaceViews;
    QList<UserRoot> userRoots;
    QList<CustomEmoji> customEmoji;

    // Writes a new file at `path` (built beside it, then moved over an old one); false on failure.
    bool write(const QString& path) const;
};

} // namespace quaymark
