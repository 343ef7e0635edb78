#include "Freedesktop/Applications/IconThemeIndex.hpp"

#include <QHash>
#include <QSet>

#include <cstdlib>
#include <limits>

namespace quaymark::platform {

namespace {

using IconThemeGroups = QHash<QString, QHash<QString, QString>>;

// Groups by name, keys by name; the first of a repeated group or key wins.
IconThemeGroups iconThemeGroups(const QByteArray& contents)
{
    IconThemeGroups groups;
    QHash<QString, QString>* current = nullptr;
    QSet<QString> seenGroups;
    for (QByteArrayView line : contents.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            current = nullptr;
            if (!line.endsWith(']'))
                continue;
            const QString name = QString::fromUtf8(line.sliced(1, line.size() - 2));
            if (seenGroups.contains(name))
                continue;
            seenGroups.insert(name);
            current = &groups[name];
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!current || equals <= 0)
            continue;
        const QString key = QString::fromUtf8(line.first(equals).trimmed());
        if (!current->contains(key))
            current->insert(key, QString::fromUtf8(line.sliced(equals + 1).trimmed()));
    }
    return groups;
}

QStringList iconThemeList(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

std::optional<int> iconThemeInteger(const QHash<QString, QString>& group, const QString& key, int lowest, int highest)
{
    const auto found = group.constFind(key);
    if (found == group.cend())
        return std::nullopt;
    bool ok = false;
    const int value = found->toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// A folder below the theme's own: relative, no "." or ".." step, no empty step.
bool staysInsideTheme(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(u'\0')) || path.contains(u'\\'))
        return false;
    for (const QStringView step : QStringView(path).split(u'/')) {
        if (step.isEmpty() || step == u"." || step == u"..")
            return false;
    }
    return true;
}

bool isPlainThemeName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

std::optional<IconThemeDirectory> iconThemeDirectory(const QString& path, const QHash<QString, QString>& group)
{
    const std::optional<int> size = iconThemeInteger(group, QStringLiteral("Size"), 1, IconThemeIndex::kMaximumIconSize);
    if (!size)
        return std::nullopt;
    IconThemeDirectory directory;
    directory.path = path;
    directory.size = *size;
    directory.scale = iconThemeInteger(group, QStringLiteral("Scale"), 1, IconThemeIndex::kMaximumScale).value_or(1);
    const QString type = group.value(QStringLiteral("Type"));
    if (type == u"Fixed")
        directory.type = IconThemeDirectory::Type::fixed;
    else if (type == u"Scalable")
        directory.type = IconThemeDirectory::Type::scalable;
    directory.minSize = iconThemeInteger(group, QStringLiteral("MinSize"), 1, IconThemeIndex::kMaximumIconSize).value_or(*size);
    directory.maxSize = iconThemeInteger(group, QStringLiteral("MaxSize"), 1, IconThemeIndex::kMaximumIconSize).value_or(*size);
    directory.threshold = iconThemeInteger(group, QStringLiteral("Threshold"), 0, IconThemeIndex::kMaximumIconSize).value_or(2);
    return directory;
}

} // namespace

bool IconThemeDirectory::matchesSize(int iconSize, int iconScale) const
{
    if (scale != iconScale)
        return false;
    switch (type) {
    case Type::fixed:
        return size == iconSize;
    case Type::scalable:
        return minSize <= iconSize && iconSize <= maxSize;
    case Type::threshold:
        return size - threshold <= iconSize && iconSize <= size + threshold;
    }
    return false;
}

int IconThemeDirectory::sizeDistance(int iconSize, int iconScale) const
{
    const int wanted = iconSize * iconScale;
    int low = size * scale;
    int high = size * scale;
    if (type == Type::scalable) {
        low = minSize * scale;
        high = maxSize * scale;
    } else if (type == Type::threshold) {
        low = (size - threshold) * scale;
        high = (size + threshold) * scale;
    }
    if (wanted < low)
        return low - wanted;
    if (wanted > high)
        return wanted - high;
    return 0;
}

std::optional<IconThemeIndex> IconThemeIndex::parse(const QByteArray& contents)
{
    if (contents.size() > kMaximumIndexBytes)
        return std::nullopt;
    const IconThemeGroups groups = iconThemeGroups(contents);
    const auto theme = groups.constFind(QStringLiteral("Icon Theme"));
    if (theme == groups.cend())
        return std::nullopt;

    IconThemeIndex index;
    index.name = theme->value(QStringLiteral("Name"));
    for (const QString& parent : iconThemeList(theme->value(QStringLiteral("Inherits")))) {
        if (index.inherits.size() >= kMaximumInherits)
            break;
        if (isPlainThemeName(parent) && !index.inherits.contains(parent))
            index.inherits.append(parent);
    }
    QSet<QString> seen;
    QStringList paths = iconThemeList(theme->value(QStringLiteral("Directories")));
    paths += iconThemeList(theme->value(QStringLiteral("ScaledDirectories")));
    for (const QString& path : paths) {
        if (index.directories.size() >= kMaximumDirectories)
            break;
        if (seen.contains(path) || !staysInsideTheme(path))
            continue;
        seen.insert(path);
        const auto group = groups.constFind(path);
        if (group == groups.cend())
            continue;
        if (std::optional<IconThemeDirectory> directory = iconThemeDirectory(path, *group))
            index.directories.append(std::move(*directory));
    }
    return index;
}

} // namespace quaymark::platform
