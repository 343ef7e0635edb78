#include "Services/Notes/Obsidian/ObsidianVaultTree.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"
#include "Foundation/NativePath.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace quaymark {

namespace {

QDateTime obsidianDateOf(const struct statx_timestamp& stamp)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000, Qt::UTC);
}

QDateTime obsidianDistantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<QString> obsidianRealPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(NativePath::toNative(path).constData(), resolved))
        return std::nullopt;
    return NativePath::fromNative(resolved);
}

std::optional<QByteArray> obsidianSettingsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ObsidianVaultFiles::maximumSettingsBytes)
        return std::nullopt;
    return file.read(ObsidianVaultFiles::maximumSettingsBytes);
}

QString obsidianFileTitle(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && name.mid(dot + 1).compare(QLatin1String("md"), Qt::CaseInsensitive) == 0)
        return name.left(dot);
    return name;
}

// Whether the tree shows a file of this name, from its extension, without building a string.
bool obsidianShowsFile(QStringView name)
{
    static constexpr QLatin1StringView extensions[] = {
        QLatin1StringView("md"),   QLatin1StringView("canvas"), QLatin1StringView("base"), QLatin1StringView("pdf"),
        QLatin1StringView("png"),  QLatin1StringView("jpg"),    QLatin1StringView("jpeg"), QLatin1StringView("gif"),
        QLatin1StringView("bmp"),  QLatin1StringView("svg"),    QLatin1StringView("webp"), QLatin1StringView("avif"),
        QLatin1StringView("mp3"),  QLatin1StringView("wav"),    QLatin1StringView("m4a"),  QLatin1StringView("flac"),
        QLatin1StringView("ogg"),  QLatin1StringView("mp4"),    QLatin1StringView("mov"),  QLatin1StringView("mkv"),
        QLatin1StringView("webm"),
    };
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = name.sliced(dot + 1);
    for (const QLatin1StringView shown : extensions) {
        if (extension.compare(shown, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

struct ObsidianVaultTree::Frame {
    bool isFolder = false;
    QList<Child> children; // a folder's
    QJsonArray items;      // a bookmark list's
    qsizetype index = 0;
    QString key;
    QList<QUuid> ancestors;
};

QUuid ObsidianVaultTree::id(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    return QUuid::fromRfc4122(digest);
}

ObsidianVaultTree::ObsidianVaultTree(QString vault, NotionSidebarSource source, QString sortOrder)
    : m_vault(std::move(vault))
    , m_source(std::move(source))
    , m_sortOrder(std::move(sortOrder))
{
}

ObsidianVaultTree::Groups ObsidianVaultTree::sidebarGroups(const QString& vault, const NotionSidebarSource& source)
{
    const QString settings = vault + QStringLiteral("/.obsidian/");
    const QString sortOrder =
        ObsidianVaultFiles::fileSortOrder(obsidianSettingsFile(settings + QStringLiteral("app.json")).value_or(QByteArray()));
    const QJsonArray bookmarks =
        ObsidianVaultFiles::bookmarkItems(obsidianSettingsFile(settings + QStringLiteral("bookmarks.json")).value_or(QByteArray()));
    ObsidianVaultTree tree(vault, source, sortOrder);
    QList<NotionSidebarEntry> bookmarked;
    tree.appendBookmarks(bookmarks, QString(), {}, bookmarked);
    QList<NotionSidebarEntry> files;
    tree.appendFolder(vault, {}, files);
    Groups result;
    if (!bookmarked.isEmpty())
        result.groups.append({NotionSidebarGroupKind::Favorites,
                              QuaymarkL10n::text(QStringLiteral("obsidian.favorites"), QStringLiteral("Bookmarks")),
                              std::move(bookmarked)});
    if (!files.isEmpty())
        result.groups.append({NotionSidebarGroupKind::Files, QuaymarkL10n::text(QStringLiteral("obsidian.files"), QStringLiteral("Files")),
                              std::move(files)});
    result.incomplete = tree.incomplete();
    return result;
}

std::optional<QList<ObsidianVaultTree::Child>> ObsidianVaultTree::list(const QString& folder)
{
    const QByteArray encoded = NativePath::toNative(folder);
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(descriptor), &::closedir);
    if (!directory) {
        ::close(descriptor);
        return std::nullopt;
    }
    QList<Child> children;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    while (const dirent* item = ::readdir(directory.get())) {
        if (item->d_name[0] == '.')
            continue;
        Child child;
        child.name = NativePath::fromNative(item->d_name);
        child.path = prefix + child.name;
        struct statx values {};
        if (::statx(descriptor, item->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MTIME | STATX_BTIME,
                    &values)
            == 0) {
            child.isDirectory = S_ISDIR(values.stx_mode);
            child.modified = (values.stx_mask & STATX_MTIME) ? obsidianDateOf(values.stx_mtime) : obsidianDistantPast();
            child.created = (values.stx_mask & STATX_BTIME) ? obsidianDateOf(values.stx_btime) : child.modified;
        } else {
            child.modified = obsidianDistantPast();
            child.created = child.modified;
        }
        children.append(std::move(child));
    }
    return children;
}

void ObsidianVaultTree::sort(QList<Child>& children, const QString& sortOrder)
{
    // The user's language; English where none is set (the C locale would compare code points).
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool reverseNames = sortOrder == QLatin1String("alphabeticalReverse");
    enum class FileOrder { Name, NameReverse, ModifiedNewest, ModifiedOldest, CreatedNewest, CreatedOldest };
    FileOrder files = FileOrder::Name;
    if (reverseNames)
        files = FileOrder::NameReverse;
    else if (sortOrder == QLatin1String("byModifiedTime"))
        files = FileOrder::ModifiedNewest;
    else if (sortOrder == QLatin1String("byModifiedTimeReverse"))
        files = FileOrder::ModifiedOldest;
    else if (sortOrder == QLatin1String("byCreatedTime"))
        files = FileOrder::CreatedNewest;
    else if (sortOrder == QLatin1String("byCreatedTimeReverse"))
        files = FileOrder::CreatedOldest;
    const bool filesByName = files == FileOrder::Name || files == FileOrder::NameReverse;
    // Keys for folders, and for files when they go by name; the sort moves indices, not children.
    std::vector<std::optional<QCollatorSortKey>> keys;
    keys.reserve(size_t(children.size()));
    for (const Child& child : std::as_const(children))
        keys.push_back(child.isDirectory || filesByName ? std::optional(collator.sortKey(child.name)) : std::nullopt);
    std::vector<qsizetype> order(size_t(children.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        const Child& a = children.at(left);
        const Child& b = children.at(right);
        const QCollatorSortKey* aKey = keys[size_t(left)] ? &*keys[size_t(left)] : nullptr;
        const QCollatorSortKey* bKey = keys[size_t(right)] ? &*keys[size_t(right)] : nullptr;
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        if (a.isDirectory)
            return reverseNames ? bKey->compare(*aKey) < 0 : aKey->compare(*bKey) < 0;
        switch (files) {
        case FileOrder::Name:
            return aKey->compare(*bKey) < 0;
        case FileOrder::NameReverse:
            return bKey->compare(*aKey) < 0;
        case FileOrder::ModifiedNewest:
            return a.modified > b.modified;
        case FileOrder::ModifiedOldest:
            return a.modified < b.modified;
        case FileOrder::CreatedNewest:
            return a.created > b.created;
        case FileOrder::CreatedOldest:
            return a.created < b.created;
        }
        return false;
    });
    QList<Child> sorted;
    sorted.reserve(children.size());
    for (const qsizetype index : order)
        sorted.append(std::move(children[index]));
    children = std::move(sorted);
}

std::optional<QString> ObsidianVaultTree::bookmarkedPath(const QString& vault, const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(QChar(u'\0')))
        return std::nullopt;
    const QStringList components = relative.split(u'/');
    if (components.contains(QStringLiteral("..")))
        return std::nullopt;
    const QString joined = QDir::cleanPath(vault + u'/' + relative);
    const std::optional<QString> resolvedVault = obsidianRealPath(vault);
    const std::optional<QString> resolved = obsidianRealPath(joined);
    if (!resolvedVault || !resolved)
        return std::nullopt;
    const QString root = resolvedVault->endsWith(u'/') ? *resolvedVault : *resolvedVault + u'/';
    if (!resolved->startsWith(root))
        return std::nullopt;
    return joined;
}

QUuid ObsidianVaultTree::pathID(const QString& path) const
{
    m_digest.reset();
    m_digest.addData(path.toUtf8());
    return QUuid::fromRfc4122(m_digest.resultView());
}

bool ObsidianVaultTree::atLimit(const QList<QUuid>& ancestors) const
{
    return m_count >= maximumEntries || ancestors.size() > maximumAncestors;
}

NotionSidebarEntry ObsidianVaultTree::fileEntry(const QString& path, const QString& title, const QList<QUuid>& ancestors,
                                                const QDateTime& modified) const
{
    NotionSidebarEntry entry;
    entry.id = pathID(path);
    entry.source = m_source;
    entry.title = title;
    entry.ancestors = ancestors;
    entry.editedAt = modified;
    entry.filePath = path;
    return entry;
}

NotionSidebarEntry ObsidianVaultTree::folderEntry(const QString& path, const QString& title, const QList<QUuid>& ancestors) const
{
    NotionSidebarEntry entry;
    entry.id = pathID(path);
    entry.source = m_source;
    entry.title = title;
    entry.ancestors = ancestors;
    entry.hasChildren = true;
    entry.filePath = path;
    entry.isFolder = true;
    return entry;
}

ObsidianVaultTree::Frame ObsidianVaultTree::folderFrame(const QString& folder, QList<QUuid> ancestors) const
{
    Frame frame;
    frame.isFolder = true;
    frame.ancestors = std::move(ancestors);
    if (std::optional<QList<Child>> children = list(folder)) {
        children->removeIf([](const Child& child) { return !child.isDirectory && !obsidianShowsFile(child.name); });
        sort(*children, m_sortOrder);
        frame.children = std::move(*children);
    }
    return frame;
}

void ObsidianVaultTree::appendBookmarks(const QJsonArray& items, const QString& key, const QList<QUuid>& ancestors,
                                        QList<NotionSidebarEntry>& into)
{
    std::vector<Frame> stack;
    Frame frame;
    frame.items = items;
    frame.key = key;
    frame.ancestors = ancestors;
    stack.push_back(std::move(frame));
    run(stack, into);
}

void ObsidianVaultTree::appendFolder(const QString& folder, const QList<QUuid>& ancestors, QList<NotionSidebarEntry>& into)
{
    std::vector<Frame> stack;
    stack.push_back(folderFrame(folder, ancestors));
    run(stack, into);
}

// Depth-first with an explicit stack: an entry is followed by everything beneath it.
void ObsidianVaultTree::run(std::vector<Frame>& stack, QList<NotionSidebarEntry>& into)
{
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.isFolder) {
            if (frame.index >= frame.children.size()) {
                stack.pop_back();
                continue;
            }
            if (m_count >= maximumEntries || frame.ancestors.size() > maximumAncestors) {
                m_incomplete = true;
                stack.pop_back();
                continue;
            }
            Child child = std::move(frame.children[frame.index++]);
            ++m_count;
            if (!child.isDirectory) {
                into.append(fileEntry(child.path, obsidianFileTitle(child.name), frame.ancestors, child.modified));
                continue;
            }
            into.append(folderEntry(child.path, child.name, frame.ancestors));
            const QUuid folderID = into.constLast().id;
            if (!frame.ancestors.contains(folderID)) {
                QList<QUuid> below = frame.ancestors;
                below.append(folderID);
                stack.push_back(folderFrame(child.path, std::move(below)));
            }
            continue;
        }
        if (frame.index >= frame.items.size()) {
            stack.pop_back();
            continue;
        }
        const qsizetype position = frame.index++;
        const QJsonObject item = frame.items.at(position).toObject();
        const Frame parent{false, {}, {}, 0, frame.key, frame.ancestors};
        appendBookmark(item, position, parent, stack, into);
    }
}

void ObsidianVaultTree::appendBookmark(const QJsonObject& item, qsizetype position, const Frame& frame,
                                       std::vector<Frame>& stack, QList<NotionSidebarEntry>& into)
{
    const QJsonValue titleValue = item.value(QStringLiteral("title"));
    const std::optional<QString> title =
        titleValue.isString() && !titleValue.toString().isEmpty() ? std::optional(titleValue.toString()) : std::nullopt;
    const QJsonValue typeValue = item.value(QStringLiteral("type"));
    if (!typeValue.isString())
        return;
    const QString type = typeValue.toString();
    const QJsonValue pathValue = item.value(QStringLiteral("path"));
    if (type == QLatin1String("file") || type == QLatin1String("heading") || type == QLatin1String("block")) {
        if (!pathValue.isString())
            return;
        const std::optional<QString> path = bookmarkedPath(m_vault, pathValue.toString());
        if (!path)
            return;
        struct stat values {};
        if (::stat(NativePath::toNative(*path).constData(), &values) != 0)
            return;
        if (atLimit(frame.ancestors)) {
            m_incomplete = true;
            return;
        }
        ++m_count;
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64(values.st_mtim.tv_sec) * 1000 + values.st_mtim.tv_nsec / 1000000, Qt::UTC);
        into.append(fileEntry(*path, title.value_or(obsidianFileTitle(QFileInfo(*path).fileName())), frame.ancestors, modified));
        return;
    }
    if (type == QLatin1String("folder")) {
        if (!pathValue.isString())
            return;
        const std::optional<QString> path = bookmarkedPath(m_vault, pathValue.toString());
        if (!path || !QFileInfo(*path).isDir())
            return;
        if (atLimit(frame.ancestors)) {
            m_incomplete = true;
            return;
        }
        ++m_count;
        into.append(folderEntry(*path, title.value_or(QFileInfo(*path).fileName()), frame.ancestors));
        const QUuid folderID = into.constLast().id;
        if (!frame.ancestors.contains(folderID)) {
            QList<QUuid> below = frame.ancestors;
            below.append(folderID);
            stack.push_back(folderFrame(*path, std::move(below)));
        }
        return;
    }
    if (type != QLatin1String("group"))
        return;
    const QJsonArray items = ObsidianVaultFiles::objectList(item.value(QStringLiteral("items")));
    // The position keeps two groups of one title at one level apart.
    const QString key = frame.key + u'/' + QString::number(position) + u':' + title.value_or(QString());
    if (atLimit(frame.ancestors)) {
        m_incomplete = true;
        return;
    }
    ++m_count;
    NotionSidebarEntry group;
    group.id = id(QStringLiteral("bookmark-group:") + m_vault + key);
    group.source = m_source;
    group.title = title.value_or(QString());
    group.ancestors = frame.ancestors;
    group.hasChildren = !items.isEmpty();
    group.isFolder = true;
    into.append(group);
    if (frame.ancestors.contains(group.id))
        return;
    Frame below;
    below.items = items;
    below.key = key;
    below.ancestors = frame.ancestors;
    below.ancestors.append(group.id);
    stack.push_back(std::move(below));
}

} // namespace quaymark
