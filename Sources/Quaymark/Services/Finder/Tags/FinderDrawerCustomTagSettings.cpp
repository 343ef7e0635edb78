#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <algorithm>

namespace quaymark::FinderDrawerCustomTagSettings {

namespace {

bool hasTagNamed(const QList<FinderDrawerCustomTag>& tags, const QString& name)
{
    return std::any_of(tags.cbegin(), tags.cend(), [&](const FinderDrawerCustomTag& tag) { return tag.name == name; });
}

} // namespace

QList<FinderDrawerCustomTag> load(const QuaymarkConfigurationStore& store)
{
    return FinderDrawerCustomTag::decodeList(store.value<QString>(key, QString()).toUtf8());
}

void save(QuaymarkConfigurationStore& store, const QList<FinderDrawerCustomTag>& tags)
{
    store.set(QString::fromUtf8(FinderDrawerCustomTag::encodeList(tags.first(std::min(tags.size(), FinderDrawerCustomTag::kMaximumCount)))), key);
}

bool isAcceptableName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == u',' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

bool add(QuaymarkConfigurationStore& store, const FinderDrawerCustomTag& tag)
{
    const QString name = tag.name.trimmed();
    if (!isAcceptableName(name))
        return false;
    QList<FinderDrawerCustomTag> tags = load(store);
    tags.removeIf([&](const FinderDrawerCustomTag& kept) { return kept.name == name; });
    tags.prepend({name, tag.labelNumber});
    save(store, tags);
    return true;
}

bool remove(QuaymarkConfigurationStore& store, const QString& name)
{
    QList<FinderDrawerCustomTag> tags = load(store);
    if (tags.removeIf([&](const FinderDrawerCustomTag& tag) { return tag.name == name; }) == 0)
        return false;
    save(store, tags);
    return true;
}

bool update(QuaymarkConfigurationStore& store, const QString& oldName, const FinderDrawerCustomTag& tag)
{
    const QString name = tag.name.trimmed();
    QList<FinderDrawerCustomTag> tags = load(store);
    auto found = std::find_if(tags.begin(), tags.end(), [&](const FinderDrawerCustomTag& kept) { return kept.name == oldName; });
    if (found == tags.end() || !isAcceptableName(name) || (name != oldName && hasTagNamed(tags, name)))
        return false;
    *found = {name, tag.labelNumber};
    save(store, tags);
    return true;
}

} // namespace quaymark::FinderDrawerCustomTagSettings
