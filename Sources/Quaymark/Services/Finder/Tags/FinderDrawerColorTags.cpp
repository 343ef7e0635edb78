#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>

namespace quaymark::FinderDrawerColorTags {

const QList<ColorTag>& all()
{
    static const QList<ColorTag> tags{
        {QStringLiteral("红色"), QStringLiteral("Red"), 6, QStringLiteral("finder.tag.color.red")},
        {QStringLiteral("橙色"), QStringLiteral("Orange"), 7, QStringLiteral("finder.tag.color.orange")},
        {QStringLiteral("黄色"), QStringLiteral("Yellow"), 5, QStringLiteral("finder.tag.color.yellow")},
        {QStringLiteral("绿色"), QStringLiteral("Green"), 2, QStringLiteral("finder.tag.color.green")},
        {QStringLiteral("蓝色"), QStringLiteral("Blue"), 4, QStringLiteral("finder.tag.color.blue")},
        {QStringLiteral("紫色"), QStringLiteral("Purple"), 3, QStringLiteral("finder.tag.color.purple")},
        {QStringLiteral("灰色"), QStringLiteral("Gray"), 1, QStringLiteral("finder.tag.color.gray")},
    };
    return tags;
}

QString displayText(const QString& storedTag)
{
    return storedTag.section(QLatin1Char('\n'), 0, 0).trimmed();
}

std::optional<int> labelNumber(const QString& storedTag)
{
    const QString text = displayText(storedTag);
    for (const ColorTag& color : all()) {
        if (text == color.chineseName || text.compare(color.englishName, Qt::CaseInsensitive) == 0)
            return color.labelNumber;
    }
    return std::nullopt;
}

QString localizedName(int number)
{
    switch (number) {
    case 6: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.red"), QStringLiteral("Red"));
    case 7: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.orange"), QStringLiteral("Orange"));
    case 5: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.yellow"), QStringLiteral("Yellow"));
    case 2: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.green"), QStringLiteral("Green"));
    case 4: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.blue"), QStringLiteral("Blue"));
    case 3: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.purple"), QStringLiteral("Purple"));
    case 1: return QuaymarkL10n::string(QStringLiteral("finder.tag.color.gray"), QStringLiteral("Gray"));
    default: return {};
    }
}

bool sameTag(const QString& first, const QString& second)
{
    const auto firstColor = labelNumber(first);
    if (firstColor || labelNumber(second))
        return firstColor == labelNumber(second);
    return displayText(first) == displayText(second);
}

QStringList uniqueTags(const QStringList& tags)
{
    QStringList unique;
    for (const QString& tag : tags) {
        if (unique.size() >= kMaximumTagCount)
            break;
        if (displayText(tag).isEmpty())
            continue;
        if (std::none_of(unique.cbegin(), unique.cend(), [&](const QString& kept) { return sameTag(kept, tag); }))
            unique.append(tag);
    }
    return unique;
}

QStringList toggled(const QStringList& tags, const QString& tag)
{
    QStringList result;
    bool removed = false;
    for (const QString& existing : tags) {
        if (sameTag(existing, tag))
            removed = true;
        else
            result.append(existing);
    }
    if (removed)
        return result;
    const auto color = labelNumber(tag);
    result.append(color ? localizedName(*color) : displayText(tag));
    return uniqueTags(result);
}

QColor labelColor(int labelNumber)
{
    switch (labelNumber) {
    case 1: return QColor(0x8E, 0x8E, 0x93);
    case 2: return QColor(0x34, 0xC7, 0x59);
    case 3: return QColor(0xAF, 0x52, 0xDE);
    case 4: return QColor(0x00, 0x7A, 0xFF);
    case 5: return QColor(0xFF, 0xCC, 0x00);
    case 6: return QColor(0xFF, 0x3B, 0x30);
    case 7: return QColor(0xFF, 0x95, 0x00);
    default: return QColor();
    }
}

} // namespace quaymark::FinderDrawerColorTags
