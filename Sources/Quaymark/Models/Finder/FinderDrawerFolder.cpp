#include "Models/Finder/FinderDrawerFolder.hpp"

#include "Hashing/HashBuilder.hpp"
#include "Models/StandardizedPath.hpp"

namespace quaymark {

FinderDrawerFolder FinderDrawerFolder::root(const FinderSidebarItem& place, QList<FinderDrawerFileItem> items)
{
    return {place.id, place.name, place.url, std::move(items), std::nullopt, std::nullopt, false, 0, {}};
}

FinderDrawerFolder FinderDrawerFolder::openedFrom(const FinderDrawerFileItem& item, const FinderDrawerFolder& parent)
{
    QUrl shownAt = item.url;
    if (parent.displayURL && *parent.displayURL != parent.url) {
        const QString parentPath = standardizedPath(parent.url);
        const QString itemPath = standardizedPath(item.url);
        const QString prefix = parentPath.endsWith(u'/') ? parentPath : parentPath + u'/';
        if (itemPath.startsWith(prefix)) {
            const QString shownParent = standardizedPath(*parent.displayURL);
            const QString relative = itemPath.mid(prefix.size());
            shownAt = QUrl::fromLocalFile(shownParent.endsWith(u'/') ? shownParent + relative
                                                                      : shownParent + u'/' + relative);
        }
    }
    return {item.id,      item.name,    item.targetURL.value_or(item.url), {}, shownAt, item.iconURL,
            item.isAlias, item.labelNumber, item.tagNames};
}

size_t qHash(const FinderDrawerFolder& folder, size_t seed)
{
    return HashBuilder(seed)
        .add(folder.id)
        .add(folder.name)
        .add(folder.url)
        .addRange(folder.items)
        .add(folder.displayURL)
        .add(folder.iconURL)
        .add(folder.isAlias)
        .add(folder.labelNumber)
        .addRange(folder.tagNames)
        .value();
}

} // namespace quaymark
