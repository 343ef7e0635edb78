#include "App/Notes/NotionCacheBuilder.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <sqlite3.h>

#include <cstdio>

namespace quaymark {

namespace {

class NotionCacheFile {
public:
    explicit NotionCacheFile(const QString& path)
    {
        if (sqlite3_open_v2(NativePath::toNative(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~NotionCacheFile() { sqlite3_close(m_db); }
    NotionCacheFile(const NotionCacheFile&) = delete;
    NotionCacheFile& operator=(const NotionCacheFile&) = delete;

    bool execute(const char* sql) { return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool insert(const char* sql, const QList<std::optional<QString>>& texts, const QList<qsizetype>& integerColumns = {},
                const QList<std::optional<qint64>>& integers = {})
    {
        if (!m_db)
            return false;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int textIndex = 0;
        int integerIndex = 0;
        const int parameters = sqlite3_bind_parameter_count(statement);
        for (int position = 1; position <= parameters; ++position) {
            if (integerColumns.contains(position)) {
                const std::optional<qint64>& value = integers.value(integerIndex++);
                if (value)
                    sqlite3_bind_int64(statement, position, *value);
                else
                    sqlite3_bind_null(statement, position);
            } else {
                const std::optional<QString> value = texts.value(textIndex++);
                if (value) {
                    const QByteArray bytes = value->toUtf8();
                    sqlite3_bind_text(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(statement, position);
                }
            }
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

QString NotionCacheBuilder::richText(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonArray{text}}).toJson(QJsonDocument::Compact));
}

QString NotionCacheBuilder::idList(const QStringList& ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

NotionCacheBuilder::Block NotionCacheBuilder::page(const QString& id, const QString& title, const QString& userID,
                                                   const QString& spaceID, const std::optional<QString>& icon,
                                                   const std::optional<QString>& parentID, const QStringList& children)
{
    Block block;
    block.id = id;
    block.properties = QStringLiteral("{\"title\":") + richText(title) + u'}';
    if (icon) {
        block.format = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("page_icon"), *icon}}).toJson(QJsonDocument::Compact));
    }
    block.content = idList(children);
    block.parentID = parentID;
    block.userID = userID;
    block.spaceID = spaceID;
    return block;
}

NotionCacheBuilder::Block NotionCacheBuilder::textBlock(const QString& id, const QString& type, const QString& text,
                                                        const QString& parentID, const QString& userID, const QString& spaceID)
{
    Block block;
    block.id = id;
    block.type = type;
    block.properties = QStringLiteral("{\"title\":") + richText(text) + u'}';
    block.parentID = parentID;
    block.userID = userID;
    block.spaceID = spaceID;
    return block;
}

bool NotionCacheBuilder::write(const QString& path) const
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    bool written = true;
    {
        NotionCacheFile file(temporary);
        written = file.execute("BEGIN")
            && file.execute("CREATE TABLE block(id TEXT, type TEXT, properties TEXT, format TEXT, content TEXT, "
                            "parent_id TEXT, collection_id TEXT, space_id TEXT, meta_user_id TEXT, meta_role TEXT, "
                            "alive INTEGER, last_edited_time INTEGER)")
            && file.execute("CREATE INDEX block_id ON block(id, meta_user_id)")
            && file.execute("CREATE INDEX block_parent ON block(parent_id, meta_user_id)")
            && file.execute("CREATE TABLE collection(id TEXT, name TEXT, icon TEXT, meta_user_id TEXT, alive INTEGER)")
            && file.execute("CREATE TABLE user_root(id TEXT, space_views TEXT)")
            && file.execute("CREATE TABLE space_view(id TEXT, space_id TEXT, meta_user_id TEXT, alive INTEGER, "
                            "bookmarked_pages TEXT, private_pages TEXT)")
            && file.execute("CREATE TABLE custom_emoji(id TEXT, url TEXT, meta_user_id TEXT, alive INTEGER)");
        for (const Block& block : blocks) {
            written = written
                && file.insert("INSERT INTO block VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
                               {block.id, block.type, block.properties, block.format, block.content, block.parentID,
                                block.collectionID, block.spaceID, block.userID, block.role},
                               {11, 12}, {qint64(block.alive), block.editedAt});
        }
        for (const Collection& collection : collections) {
            written = written
                && file.insert("INSERT INTO collection VALUES(?,?,?,?,?)",
                               {collection.id, collection.name, collection.icon, collection.userID}, {5},
                               {qint64(collection.alive)});
        }
        for (const UserRoot& root : userRoots)
            written = written && file.insert("INSERT INTO user_root VALUES(?,?)", {root.id, root.spaceViews});
        for (const SpaceView& view : spaceViews) {
            written = written
                && file.insert("INSERT INTO space_view VALUES(?,?,?,?,?,?)",
                               {view.id, view.spaceID, view.userID, view.bookmarkedPages, view.privatePages}, {4},
                               {qint64(view.alive)});
        }
        for (const CustomEmoji& emoji : customEmoji) {
            written = written
                && file.insert("INSERT INTO custom_emoji VALUES(?,?,?,?)", {emoji.id, emoji.url, emoji.userID}, {4},
                               {qint64(emoji.alive)});
        }
        written = written && file.execute("COMMIT");
    }
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    // rename(2) replaces the old file in one step, as a reader with it open expects.
    return ::rename(NativePath::toNative(temporary).constData(), NativePath::toNative(path).constData()) == 0;
}

} // namespace quaymark
