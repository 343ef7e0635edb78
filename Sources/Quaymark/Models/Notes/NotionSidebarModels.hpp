#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quaymark {

struct RunningAppInfo;

// The application process and account one notes read was made for.
struct NotionSidebarSource {
    qint32 pid = 0;
    std::optional<QDateTime> launchedAt;
    QString userID;  // Obsidian: "obsidian"
    QString spaceID; // Obsidian: the vault folder's path
    bool operator==(const NotionSidebarSource&) const = default;
};

// A note's icon: an emoji text or an absolute image URL.
struct NotionSidebarIcon {
    enum class Kind { Emoji, Image };
    Kind kind = Kind::Emoji;
    QString emoji;
    QUrl image;

    static NotionSidebarIcon makeEmoji(QString text) { return {Kind::Emoji, std::move(text), {}}; }
    static NotionSidebarIcon makeImage(QUrl url) { return {Kind::Image, {}, std::move(url)}; }
    bool isEmoji() const { return kind == Kind::Emoji; }
    bool isImage() const { return kind == Kind::Image; }

    // A stored icon text as an icon: a relative "/icons/" or "/images/" path on the Notion web
    // origin, an https URL with a host and no credentials, or a short text holding a non-ASCII
    // character (an emoji); nothing otherwise.
    static std::optional<NotionSidebarIcon> parse(const std::optional<QString>& text);
    bool operator==(const NotionSidebarIcon& other) const;
};

// The scheme and host of Notion's web pages; page links and relative icon paths use them.
inline constexpr const char* notionWebHost = "www.notion.so";

// One row of the notes list: a Notion page, or an Obsidian note or folder. Listed by `id`.
struct NotionSidebarEntry {
    QUuid id;
    NotionSidebarSource source;
    QString title;
    std::optional<NotionSidebarIcon> icon;
    QList<QUuid> ancestors; // outermost first, the parent last
    bool hasChildren = false;
    std::optional<QDateTime> editedAt;
    std::optional<QString> filePath; // file-backed entries only
    bool isFolder = false;
    std::optional<QString> parentTitle;

    bool operator==(const NotionSidebarEntry&) const = default;

    // The upper-case text of each ancestor, then of `id`, joined with "/".
    QString rowID() const;
    // "obsidian://open?path=<filePath>" for file-backed entries, else the Notion page link.
    QUrl url() const;
    // The folder a file-backed entry lies in (none at the top of its vault), else the parent title.
    std::optional<QString> folderName() const;
};

enum class NotionSidebarGroupKind { Recents, Favorites, PrivatePages, Files };
QString rawValue(NotionSidebarGroupKind kind);

struct NotionSidebarGroup {
    NotionSidebarGroupKind id = NotionSidebarGroupKind::Recents;
    QString title;
    QList<NotionSidebarEntry> entries;
    bool operator==(const NotionSidebarGroup&) const = default;
};

struct NotionSidebarSnapshot {
    NotionSidebarSource source;
    QList<NotionSidebarGroup> groups;
    bool isIncomplete = false; // a limit or the time budget left entries out
    bool operator==(const NotionSidebarSnapshot&) const = default;
};

// The outcome of one notes read; `snapshot` is set exactly for the Snapshot case.
struct NotionSidebarReadResult {
    enum class Kind {
        Snapshot,
        PermissionRequired,
        Unavailable,
        CacheUnavailable,
        AccountUnavailable,
        SchemaUnavailable,
        Busy,
        Cancelled,
    };
    Kind kind = Kind::Unavailable;
    std::optional<NotionSidebarSnapshot> snapshot;

    static NotionSidebarReadResult of(NotionSidebarSnapshot snapshot) { return {Kind::Snapshot, std::move(snapshot)}; }
    static NotionSidebarReadResult of(Kind kind) { return {kind, std::nullopt}; }
    bool operator==(const NotionSidebarReadResult&) const = default;
};

enum class NotionSidebarOpenResult { Opened, PermissionRequired, TargetStale, Unavailable };

// Shared between one running read and whoever may cancel it; never reset.
class NotionSidebarCancellation {
public:
    void cancel()
    {
        QMutexLocker locker(&m_lock);
        m_cancelled = true;
    }
    bool isCancelled() const
    {
        QMutexLocker locker(&m_lock);
        return m_cancelled;
    }

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
};

// What a reader asks to have watched for one source; the filter runs off the main thread.
struct NotionSidebarChangeWatch {
    QStringList roots;
    std::function<bool(const QString& path)> filter;
};

// User-perceived characters (grapheme clusters) of note texts.
namespace NotesText {
qsizetype characterCount(const QString& text);
// The text cut after at most `limit` user-perceived characters.
QString firstCharacters(const QString& text, qsizetype limit);
} // namespace NotesText

// Which running applications get the notes list.
namespace NotionSidebarFeature {
inline constexpr const char* notionBundleIdentifier = "notion.id";
inline constexpr const char* obsidianBundleIdentifier = "md.obsidian";
// A running application whose bundle identifier is exactly Notion's or Obsidian's.
bool allows(const RunningAppInfo& app);
// Obsidian's identifier, or one of the desktop ids it runs under on Linux ("obsidian",
// "md.obsidian.Obsidian", "obsidian_obsidian").
bool isObsidian(const QString& bundleIdentifier);
} // namespace NotionSidebarFeature

} // namespace quaymark
