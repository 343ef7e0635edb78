#include "Services/Finder/FinderDrawerPreviewText.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"
#include "Support/Formatting.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStorageInfo>

namespace quaymark {

namespace FinderDrawerPreviewText {

QString kindText(const QString& path, bool isDirectory, bool exists)
{
    if (isDirectory)
        return QuaymarkL10n::string(QStringLiteral("finder.kind.folder"), QStringLiteral("Folder"));
    // By name only: no content is read here.
    const QMimeType type = exists ? QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension) : QMimeType();
    return type.isValid() && !type.isDefault() && !type.comment().isEmpty()
        ? type.comment()
        : QuaymarkL10n::string(QStringLiteral("finder.kind.file"), QStringLiteral("File"));
}

FinderDrawerPreviewItem previewItem(const FinderDrawerFileItem& fileItem)
{
    FinderDrawerPreviewItem item;
    item.id = fileItem.id;
    item.name = fileItem.name;
    item.url = fileItem.url;
    item.isDirectory = fileItem.isDirectory;
    item.tagNames = fileItem.tagNames;
    const QString path = fileItem.url.toLocalFile();
    const QFileInfo info(path);
    const bool exists = !path.isEmpty() && info.exists();
    item.kind = kindText(path, fileItem.isDirectory, exists);
    if (!fileItem.isDirectory)
        item.fileSize = exists ? info.size() : 0;
    if (exists && info.lastModified().isValid())
        item.modifiedAt = info.lastModified().toUTC();
    return item;
}

FinderDrawerFileItem fileItem(const FinderDrawerPreviewItem& item)
{
    FinderDrawerFileItem file;
    file.id = item.id;
    file.name = item.name;
    file.url = item.url;
    file.iconURL = item.url;
    file.isDirectory = item.isDirectory;
    file.tagNames = item.tagNames;
    file.kind = item.kind;
    file.fileSize = item.fileSize;
    file.modifiedAt = item.modifiedAt;
    return file;
}

QString multipleSelectionID(const QList<FinderDrawerPreviewItem>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const FinderDrawerPreviewItem& item : items)
        ids.append(item.id);
    return ids.join(u'|');
}

QString singleLoadID(const FinderDrawerPreviewItem& item)
{
    return item.id + u'|' + item.tagNames.join(u',');
}

QString countText(const QList<FinderDrawerPreviewItem>& items)
{
    const qsizetype n = items.size();
    const qsizetype folders = std::count_if(items.begin(), items.end(), [](const auto& item) { return item.isDirectory; });
    const auto files = [](qsizetype count) {
        return QuaymarkL10n::format(QStringLiteral("finder.count.files"), QStringLiteral("%d files"), count);
    };
    const auto folderText = [](qsizetype count) {
        return QuaymarkL10n::format(QStringLiteral("finder.count.folders"), QStringLiteral("%d folders"), count);
    };
    if (folders == 0)
        return files(n);
    if (folders == n)
        return folderText(n);
    return QuaymarkL10n::format(QStringLiteral("finder.count.filesAndFolders"), QStringLiteral("%@, %@"), files(n - folders),
                                folderText(folders));
}

QString byteCountText(qint64 bytes)
{
    return Formatting::byteCount(bytes);
}

namespace {

QString previewSummaryLine(const QString& count, qint64 total, bool unreadable)
{
    const QString suffix = unreadable ? QuaymarkL10n::string(QStringLiteral("finder.size.partiallyUnreadable"),
                                                             QStringLiteral(", some items couldn't be read"))
                                      : QString();
    return QuaymarkL10n::format(QStringLiteral("finder.size.summary"), QStringLiteral("%@ — %@%@"), count,
                                byteCountText(total), suffix);
}

QString previewCalculatingLine(const QString& count)
{
    return QuaymarkL10n::format(QStringLiteral("finder.size.calculating"), QStringLiteral("%@ — Calculating size"), count);
}

} // namespace

QString multipleSelectionSummary(const QList<FinderDrawerPreviewItem>& items,
                                 const std::optional<FinderDrawerMultipleSelectionSizeState>& state)
{
    const QString count = countText(items);
    if (state && state->selectionID == multipleSelectionID(items)) {
        if (state->isCalculating)
            return previewCalculatingLine(count);
        if (state->totalSize)
            return previewSummaryLine(count, *state->totalSize, state->hasUnreadableItems);
    }
    const bool hasFolder = std::any_of(items.begin(), items.end(), [](const auto& item) { return item.isDirectory; });
    if (hasFolder)
        return previewCalculatingLine(count);
    qint64 known = 0;
    for (const FinderDrawerPreviewItem& item : items)
        known += item.fileSize.value_or(0);
    return previewSummaryLine(count, known, false);
}

std::optional<FinderDrawerMultipleSelectionSizeState> immediateSizeState(const QList<FinderDrawerPreviewItem>& items)
{
    qint64 sum = 0;
    for (const FinderDrawerPreviewItem& item : items) {
        if (item.isDirectory || !item.fileSize)
            return std::nullopt;
        sum += *item.fileSize;
    }
    return FinderDrawerMultipleSelectionSizeState{multipleSelectionID(items), sum, false, false};
}

QList<QUrl> locationComponents(const QUrl& url)
{
    QList<QUrl> components;
    QString folder = QFileInfo(QDir::cleanPath(url.toLocalFile())).path();
    folder = QDir::cleanPath(folder.isEmpty() ? QStringLiteral("/") : folder);
    while (true) {
        components.prepend(QUrl::fromLocalFile(folder));
        if (folder == QLatin1String("/") || folder.isEmpty() || folder == QLatin1String("."))
            break;
        folder = QDir::cleanPath(QFileInfo(folder).path());
    }
    return components;
}

QString componentDisplayName(const QUrl& folder)
{
    const QString path = QDir::cleanPath(folder.toLocalFile());
    if (path == QLatin1String("/")) {
        const QString volume = QStorageInfo::root().name();
        return volume.isEmpty() ? path : volume;
    }
    return QFileInfo(path).fileName();
}

QStringList cleanFinderTags(const QStringList& tags)
{
    return FinderDrawerSystemTags::currentNames(tags);
}

FinderDrawerTagColor colorForLabelNumber(int labelNumber)
{
    switch (labelNumber) {
    case 1: return FinderDrawerTagColor::gray;
    case 2: return FinderDrawerTagColor::green;
    case 3: return FinderDrawerTagColor::purple;
    case 4: return FinderDrawerTagColor::blue;
    case 5: return FinderDrawerTagColor::yellow;
    case 6: return FinderDrawerTagColor::red;
    case 7: return FinderDrawerTagColor::orange;
    default: return FinderDrawerTagColor::secondaryLabel;
    }
}

FinderDrawerTagColor tagColor(const QString& name, int labelNumber)
{
    if (labelNumber > 0)
        return colorForLabelNumber(labelNumber);
    static const QList<std::pair<QStringList, FinderDrawerTagColor>> byName{
        {{QStringLiteral("红色"), QStringLiteral("Red")}, FinderDrawerTagColor::red},
        {{QStringLiteral("橙色"), QStringLiteral("Orange")}, FinderDrawerTagColor::orange},
        {{QStringLiteral("黄色"), QStringLiteral("Yellow")}, FinderDrawerTagColor::yellow},
        {{QStringLiteral("绿色"), QStringLiteral("Green")}, FinderDrawerTagColor::green},
        {{QStringLiteral("蓝色"), QStringLiteral("Blue")}, FinderDrawerTagColor::blue},
        {{QStringLiteral("紫色"), QStringLiteral("Purple")}, FinderDrawerTagColor::purple},
        {{QStringLiteral("灰色"), QStringLiteral("Gray"), QStringLiteral("Grey")}, FinderDrawerTagColor::gray},
    };
    for (const auto& [names, color] : byName)
        if (names.contains(name))
            return color;
    return FinderDrawerTagColor::secondaryLabel;
}

std::optional<QString> committedName(const QString& draft, const QString& currentName)
{
    const QString trimmed = draft.trimmed();
    if (trimmed.isEmpty() || trimmed == currentName)
        return std::nullopt;
    return trimmed;
}

} // namespace FinderDrawerPreviewText

} // namespace quaymark
