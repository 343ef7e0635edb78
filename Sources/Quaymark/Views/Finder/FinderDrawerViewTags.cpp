#include "Views/Finder/FinderDrawerView.hpp"

#include "Models/Finder/FinderDrawerCustomTag.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <QSet>

#include <algorithm>

namespace quaymark {

namespace {

bool holdsTagNamed(const QStringList& tags, const QString& name)
{
    return std::any_of(tags.cbegin(), tags.cend(), [&](const QString& tag) { return FinderDrawerSystemTags::cleanName(tag) == name; });
}

void dropTagNamed(QStringList& tags, const QString& name)
{
    tags.removeIf([&](const QString& tag) { return FinderDrawerSystemTags::cleanName(tag) == name; });
}

void dropTagFromFolder(FinderDrawerFolder& folder, const QString& name)
{
    dropTagNamed(folder.tagNames, name);
    for (FinderDrawerFileItem& item : folder.items)
        dropTagNamed(item.tagNames, name);
}

} // namespace

QList<FinderDrawerTagName> FinderDrawerView::customTagCatalog() const
{
    const QString text = customTagsData.value();
    if (!m_customTagCache || m_customTagCache->first != text) {
        QList<FinderDrawerTagName> names;
        for (const FinderDrawerCustomTag& tag : FinderDrawerCustomTag::decodeList(text.toUtf8()))
            names.append({tag.name, tag.labelNumber});
        m_customTagCache.emplace(text, std::move(names));
    }
    return m_customTagCache->second;
}

QList<int> FinderDrawerView::labelNumbersForTags(const QStringList& tags, int fallback) const
{
    return FinderDrawerSystemTags::labelNumbersForTags(tags, fallback, customTagCatalog());
}

QList<FinderDrawerFileItem> FinderDrawerView::loadedFileItems() const
{
    QList<FinderDrawerFileItem> items;
    for (const FinderDrawerFolder& folder : folders)
        items += folder.items;
    for (auto stack = navigationStacks.cbegin(); stack != navigationStacks.cend(); ++stack)
        for (const FinderDrawerFolder& folder : stack.value())
            items += folder.items;
    return uniqueFileItems(items);
}

QList<FinderDrawerFileItem> FinderDrawerView::uniqueFileItems(const QList<FinderDrawerFileItem>& items)
{
    QList<FinderDrawerFileItem> unique;
    QSet<QString> seen;
    for (const FinderDrawerFileItem& item : items) {
        const QString path = standardizedPath(item.url);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        unique.append(item);
    }
    return unique;
}

QList<FinderDrawerFileItem> FinderDrawerView::loadedItemsWithTag(const QString& name) const
{
    QList<FinderDrawerFileItem> tagged;
    for (const FinderDrawerFileItem& item : loadedFileItems())
        if (holdsTagNamed(item.tagNames, name))
            tagged.append(item);
    return tagged;
}

void FinderDrawerView::removeTagFromLoadedModel(const QString& name)
{
    for (FinderDrawerFolder& folder : folders)
        dropTagFromFolder(folder, name);
    for (auto stack = navigationStacks.begin(); stack != navigationStacks.end(); ++stack)
        for (FinderDrawerFolder& folder : stack.value())
            dropTagFromFolder(folder, name);
    Q_EMIT changed();
}

} // namespace quaymark
