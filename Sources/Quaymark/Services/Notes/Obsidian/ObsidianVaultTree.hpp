#pragma once

#include "Models/Notes/NotionSidebarModels.hpp"

#include <QCollator>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace quaymark {

// The "Bookmarks" and "Files" groups of one vault: its bookmarks and its folder tree as flat,
// pre-ordered entries, each with the ids of the folders and bookmark groups above it. One tree
// counts the entries of both lists and stops at the limits, marking itself incomplete.
class ObsidianVaultTree {
public:
    static constexpr int maximumEntries = 5000;
    static constexpr int maximumAncestors = 12;

    // The id of a path or key: the 16 bytes of the MD5 digest of its UTF-8 bytes.
    static QUuid id(const QString& text);

    struct Groups {
        QList<NotionSidebarGroup> groups;
        bool incomplete = false;
    };
    // Reads ".obsidian/app.json" and ".obsidian/bookmarks.json" of the vault and walks it.
    static Groups sidebarGroups(const QString& vault, const NotionSidebarSource& source);

    // One child of a listed folder.
    struct Child {
        QString path;
        QString name;
        bool isDirectory = false;
        QDateTime modified;
        QDateTime created;
    };
    // The folder's children but hidden ones; none when it cannot be listed. A symbolic link is
    // listed as itself, never followed.
    static std::optional<QList<Child>> list(const QString& folder);
    // Directories first, then files in the vault's sort order ("alphabetical", "alphabeticalReverse",
    // "byModifiedTime", "byModifiedTimeReverse", "byCreatedTime", "byCreatedTimeReverse").
    static void sort(QList<Child>& children, const QString& sortOrder);
    // The absolute path a bookmark's relative path names, when it stays inside the vault once
    // resolved; none for an absolute path, a ".." component or a target outside.
    static std::optional<QString> bookmarkedPath(const QString& vault, const QString& relative);

    ObsidianVaultTree(QString vault, NotionSidebarSource source, QString sortOrder);

    void appendBookmarks(const QJsonArray& items, const QString& key, const QList<QUuid>& ancestors,
                         QList<NotionSidebarEntry>& into);
    void appendFolder(const QString& folder, const QList<QUuid>& ancestors, QList<NotionSidebarEntry>& into);

    bool incomplete() const { return m_incomplete; }
    int count() const { return m_count; }

private:
    struct Frame;
    void run(std::vector<Frame>& stack, QList<NotionSidebarEntry>& into);
    void appendBookmark(const QJsonObject& item, qsizetype position, const Frame& frame, std::vector<Frame>& stack,
                        QList<NotionSidebarEntry>& into);
    Frame folderFrame(const QString& folder, QList<QUuid> ancestors) const;
    NotionSidebarEntry fileEntry(const QString& path, const QString& title, const QList<QUuid>& ancestors,
                                 const QDateTime& modified) const;
    NotionSidebarEntry folderEntry(const QString& path, const QString& title, const QList<QUuid>& ancestors) const;
    bool atLimit(const QList<QUuid>& ancestors) const;
    // `id`, with one digest kept for the whole walk.
    QUuid pathID(const QString& path) const;

    QString m_vault;
    NotionSidebarSource m_source;
    QString m_sortOrder;
    bool m_incomplete = false;
    int m_count = 0;
    mutable QCryptographicHash m_digest{QCryptographicHash::Md5};
};

} // namespace quaymark

Q_DECLARE_TYPEINFO(quaymark::ObsidianVaultTree::Child, Q_RELOCATABLE_TYPE);
