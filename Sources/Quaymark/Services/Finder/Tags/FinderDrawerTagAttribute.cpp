#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

namespace quaymark {

FinderDrawerTagStore FinderDrawerTagStore::real()
{
    namespace Attributes = platform::ExtendedAttributes;
    FinderDrawerTagStore store;
    store.read = [](const QString& path) { return Attributes::readValue(path, Attributes::tagsName); };
    store.write = [](const QString& path, const QByteArray& value) { return Attributes::writeValue(path, Attributes::tagsName, value); };
    store.remove = [](const QString& path) { return Attributes::remove(path, Attributes::tagsName); };
    return store;
}

namespace FinderDrawerTagAttribute {

QStringList decode(const QByteArray& value)
{
    QStringList values;
    for (const QByteArray& part : value.split(',')) {
        if (values.size() >= kMaximumValues)
            break;
        const QString text = QString::fromUtf8(part);
        if (!FinderDrawerSystemTags::cleanName(text).isEmpty())
            values.append(text);
    }
    return values;
}

QByteArray encode(const QStringList& values)
{
    QStringList kept;
    for (QString value : values) {
        value.remove(QLatin1Char(','));
        if (!FinderDrawerSystemTags::cleanName(value).isEmpty())
            kept.append(value);
    }
    return kept.join(QLatin1Char(',')).toUtf8();
}

std::expected<QStringList, int> finderTagValues(const QString& path, const FinderDrawerTagStore& store)
{
    const platform::ExtendedAttributes::ReadOutcome read = store.read(path);
    if (!read.value) {
        if (platform::ExtendedAttributes::isMissingAttribute(read.error))
            return QStringList();
        return std::unexpected(read.error ? read.error : EIO);
    }
    if (read.value->size() > kMaximumValueBytes)
        return std::unexpected(EFBIG);
    return decode(*read.value);
}

int writeFinderTagValues(const QStringList& values, const QString& path, const FinderDrawerTagStore& store)
{
    const QByteArray encoded = encode(values);
    if (encoded.isEmpty()) {
        const int error = store.remove(path);
        return platform::ExtendedAttributes::isMissingAttribute(error) ? 0 : error;
    }
    return store.write(path, encoded);
}

WriteOutcome editFinderTagValues(const QString& path, const FinderDrawerTagStore& store, const Edit& edit)
{
    const auto current = finderTagValues(path, store);
    if (!current)
        return {current.error(), false};
    const QStringList edited = edit ? edit(*current) : *current;
    // Compared as written, so blanks and commas the writer would drop count as no change.
    if (encode(*current) == encode(edited))
        return {};
    const int error = writeFinderTagValues(edited, path, store);
    return {error, error == 0};
}

WriteOutcome removeFinderTag(const QString& name, const QString& path, const FinderDrawerTagStore& store)
{
    return editFinderTagValues(path, store, [&name](const QStringList& current) {
        QStringList kept;
        for (const QString& value : current)
            if (FinderDrawerSystemTags::cleanName(value) != name)
                kept.append(value);
        return kept;
    });
}

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

QStringList uniquePaths(const QStringList& paths)
{
    QStringList unique;
    QSet<QString> seen;
    seen.reserve(paths.size());
    for (const QString& local : paths) {
        QString path = QDir::cleanPath(QFileInfo(local).absoluteFilePath());
        if (seen.contains(path))
            continue;
        seen.insert(path);
        unique.append(std::move(path));
    }
    return unique;
}

} // namespace FinderDrawerTagAttribute

} // namespace quaymark
