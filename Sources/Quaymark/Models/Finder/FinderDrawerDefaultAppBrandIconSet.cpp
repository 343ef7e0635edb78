#include "Models/Finder/FinderDrawerDefaultAppBrandIconSet.hpp"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSize>

namespace quaymark {

namespace brand_icon_set_detail {

std::optional<int> viewBoxSide(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double side = value.toDouble();
    if (!(side >= 1 && side <= FinderDrawerDefaultAppBrandIconSet::maximumViewBoxSide) || side != static_cast<int>(side))
        return std::nullopt;
    return static_cast<int>(side);
}

} // namespace brand_icon_set_detail

std::optional<FinderDrawerDefaultAppBrandIconSet> FinderDrawerDefaultAppBrandIconSet::decode(const QByteArray& json)
{
    using brand_icon_set_detail::viewBoxSide;
    if (json.size() > maximumFileBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue icons = root.value(QStringLiteral("icons"));
    if (!icons.isObject())
        return std::nullopt;
    const QJsonObject entries = icons.toObject();
    if (entries.size() > maximumIcons)
        return std::nullopt;
    FinderDrawerDefaultAppBrandIconSet set{viewBoxSide(root, QStringLiteral("width")), viewBoxSide(root, QStringLiteral("height")), {}};
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue body = entry.value(QStringLiteral("body"));
        if (!body.isString() || body.toString().size() > maximumBodyBytes)
            return std::nullopt;
        set.icons.insert(it.key(), {body.toString(), viewBoxSide(entry, QStringLiteral("width")),
                                    viewBoxSide(entry, QStringLiteral("height"))});
    }
    return set;
}

std::optional<FinderDrawerDefaultAppBrandIconSet> FinderDrawerDefaultAppBrandIconSet::load(const QString& resourceDirectory)
{
    const QDir root(resourceDirectory);
    for (const QString& candidate : {root.filePath(QStringLiteral("Iconify/brand-icons/icons.json")), root.filePath(QStringLiteral("icons.json"))}) {
        QFile file(candidate);
        if (!file.exists())
            continue;
        if (file.size() > maximumFileBytes || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decode(file.read(maximumFileBytes + 1));
    }
    return std::nullopt;
}

QSize FinderDrawerDefaultAppBrandIconSet::viewBox(const FinderDrawerDefaultAppBrandIconEntry& entry) const
{
    return {entry.width.value_or(width.value_or(defaultViewBoxSide)), entry.height.value_or(height.value_or(defaultViewBoxSide))};
}

std::optional<QByteArray> FinderDrawerDefaultAppBrandIconSet::document(const QString& name) const
{
    const auto found = icons.constFind(name);
    if (found == icons.cend())
        return std::nullopt;
    const QSize box = viewBox(*found);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">%3</svg>")
        .arg(box.width())
        .arg(box.height())
        .arg(found->body)
        .toUtf8();
}

} // namespace quaymark
