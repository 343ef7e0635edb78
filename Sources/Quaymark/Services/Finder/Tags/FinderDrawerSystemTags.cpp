#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

const QList<FinderDrawerSystemTags::Entry>& FinderDrawerSystemTags::entries()
{
    static const QList<Entry> table = {
        {QStringLiteral("红色"), QStringLiteral("Red"), 6, "finder.tag.color.red"},
        {QStringLiteral("橙色"), QStringLiteral("Orange"), 7, "finder.tag.color.orange"},
        {QStringLiteral("黄色"), QStringLiteral("Yellow"), 5, "finder.tag.color.yellow"},
        {QStringLiteral("绿色"), QStringLiteral("Green"), 2, "finder.tag.color.green"},
        {QStringLiteral("蓝色"), QStringLiteral("Blue"), 4, "finder.tag.color.blue"},
        {QStringLiteral("紫色"), QStringLiteral("Purple"), 3, "finder.tag.color.purple"},
        {QStringLiteral("灰色"), QStringLiteral("Gray"), 1, "finder.tag.color.gray"},
    };
    return table;
}

QString FinderDrawerSystemTags::displayName(const Entry& entry)
{
    // Each key written out so the text tables can be checked.
    const QByteArray key(entry.key);
    if (key == "finder.tag.color.red")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.red"), QStringLiteral("Red"));
    if (key == "finder.tag.color.orange")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.orange"), QStringLiteral("Orange"));
    if (key == "finder.tag.color.yellow")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.yellow"), QStringLiteral("Yellow"));
    if (key == "finder.tag.color.green")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.green"), QStringLiteral("Green"));
    if (key == "finder.tag.color.blue")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.blue"), QStringLiteral("Blue"));
    if (key == "finder.tag.color.purple")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.purple"), QStringLiteral("Purple"));
    if (key == "finder.tag.color.gray")
        return QuaymarkL10n::string(QStringLiteral("finder.tag.color.gray"), QStringLiteral("Gray"));
    return entry.alternativeName;
}

std::optional<FinderDrawerSystemTags::Entry> FinderDrawerSystemTags::entryNamed(const QString& name)
{
    for (const Entry& entry : entries()) {
        if (name == entry.primaryName || name.compare(entry.alternativeName, Qt::CaseInsensitive) == 0 || name == displayName(entry))
            return entry;
    }
    return std::nullopt;
}

QString FinderDrawerSystemTags::cleanName(const QString& tag)
{
    const qsizetype lineBreak = tag.indexOf(QLatin1Char('\n'));
    return (lineBreak < 0 ? tag : tag.left(lineBreak)).trimmed();
}

std::optional<int> FinderDrawerSystemTags::embeddedLabel(const QString& tag)
{
    const qsizetype lineBreak = tag.indexOf(QLatin1Char('\n'));
    if (lineBreak < 0)
        return std::nullopt;
    bool ok = false;
    const int number = tag.mid(lineBreak + 1).trimmed().toInt(&ok);
    if (!ok || number < 0 || number > 7)
        return std::nullopt;
    return number;
}

QStringList FinderDrawerSystemTags::currentNames(const QStringList& tags)
{
    QStringList names;
    for (const QString& tag : tags) {
        const QString name = cleanName(tag);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

namespace {
bool sameTag(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const auto entryA = FinderDrawerSystemTags::entryNamed(a);
    return entryA && FinderDrawerSystemTags::entryNamed(b).has_value()
        && FinderDrawerSystemTags::entryNamed(b)->labelNumber == entryA->labelNumber;
}
} // namespace

bool FinderDrawerSystemTags::contains(const QStringList& names, const QString& tag)
{
    for (const QString& name : names) {
        if (sameTag(name, tag))
            return true;
    }
    return false;
}

QStringList FinderDrawerSystemTags::toggled(const QString& tag, const QStringList& names)
{
    if (!contains(names, tag))
        return names + QStringList{tag};
    QStringList kept;
    for (const QString& name : names) {
        if (!sameTag(name, tag))
            kept.append(name);
    }
    return kept;
}

QStringList FinderDrawerSystemTags::withCreatedTag(const QStringList& names, const QString& name, int labelNumber)
{
    QStringList kept;
    for (const QString& current : names) {
        const auto colour = entryNamed(current);
        if (current == name || (colour && colour->labelNumber == labelNumber))
            continue;
        kept.append(current);
    }
    kept.append(name);
    return kept;
}

int FinderDrawerSystemTags::labelNumber(const QString& tag, const QList<FinderDrawerTagName>& customCatalog,
                                        const QList<FinderDrawerTagName>& systemFinderTags)
{
    if (const auto embedded = embeddedLabel(tag))
        return *embedded;
    const QString name = cleanName(tag);
    if (const auto entry = entryNamed(name))
        return entry->labelNumber;
    for (const auto* list : {&customCatalog, &systemFinderTags}) {
        for (const FinderDrawerTagName& known : *list) {
            if (known.name == name)
                return known.labelNumber;
        }
    }
    return 0;
}

QList<int> FinderDrawerSystemTags::labelNumbersForTags(const QStringList& tags, int fallback,
                                                       const QList<FinderDrawerTagName>& customCatalog,
                                                       const QList<FinderDrawerTagName>& systemFinderTags)
{
    QList<int> labels;
    for (const QString& tag : tags) {
        const int label = labelNumber(tag, customCatalog, systemFinderTags);
        if (label >= 1 && !labels.contains(label))
            labels.append(label);
    }
    if (labels.isEmpty() && fallback >= 1)
        labels.append(fallback);
    return labels;
}

QList<FinderDrawerTagName> FinderDrawerSystemTags::unique(const QList<FinderDrawerTagName>& tags)
{
    QList<FinderDrawerTagName> result;
    QStringList seen;
    for (const FinderDrawerTagName& tag : tags) {
        if (tag.name.isEmpty() || contains(seen, tag.name))
            continue;
        seen.append(tag.name);
        result.append(tag);
    }
    return result;
}

} // namespace quaymark
