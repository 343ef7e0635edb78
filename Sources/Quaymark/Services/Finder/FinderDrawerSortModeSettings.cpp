#include "Services/Finder/FinderDrawerSortModeSettings.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/Finder/FinderDrawerSettingsText.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quaymark::FinderDrawerSortModeSettings {

namespace {

std::optional<FinderDrawerSortMode> arrangementMode(qint64 arrangement)
{
    switch (arrangement) {
    case 1: return FinderDrawerSortMode::name;
    case 2: return FinderDrawerSortMode::added;
    case 3: return FinderDrawerSortMode::modified;
    case 4: return FinderDrawerSortMode::created;
    case 5: return FinderDrawerSortMode::kind;
    default: return std::nullopt;
    }
}

} // namespace

QString folderKey(const QUrl& folderURL)
{
    return standardizedPath(folderURL);
}

QHash<QString, QString> decodedModes(const QString& json)
{
    if (json.size() > kMaximumStoredBytes)
        return {};
    const std::optional<QHash<QString, QString>> stored = FinderDrawerSettingsText::decodeTextMap(json);
    if (!stored)
        return {};
    QHash<QString, QString> modes;
    for (auto it = stored->constBegin(); it != stored->constEnd() && modes.size() < kMaximumStoredModes; ++it)
        modes.insert(it.key(), it.value());
    return modes;
}

QString encodedModes(const QHash<QString, QString>& modes)
{
    return FinderDrawerSettingsText::encode(modes);
}

FinderDrawerSortMode resolve(const QString& key, const QHash<QString, QString>& explicitModes,
                             const QHash<QString, FinderDrawerSortMode>& dockModes, const QString& downloads)
{
    if (const auto stored = explicitModes.constFind(key); stored != explicitModes.constEnd())
        if (const std::optional<FinderDrawerSortMode> mode = FinderDrawerSortModes::fromIdentifier(*stored))
            return *mode;
    if (const auto dock = dockModes.constFind(key); dock != dockModes.constEnd())
        return *dock;
    if (!downloads.isEmpty() && key == downloads)
        return FinderDrawerSortMode::added;
    return FinderDrawerSortMode::none;
}

QHash<QString, FinderDrawerSortMode> dockSortModes(const QJsonArray& persistentOthers)
{
    QHash<QString, FinderDrawerSortMode> modes;
    for (const QJsonValue& value : persistentOthers)
        if (!value.isObject())
            return {};
    qsizetype read = 0;
    for (const QJsonValue& value : persistentOthers) {
        if (read++ >= kMaximumDockStacks)
            break;
        const QJsonValue tile = value.toObject().value(QLatin1String("tile-data"));
        const QJsonValue fileData = tile.toObject().value(QLatin1String("file-data"));
        const QJsonValue urlText = fileData.toObject().value(QLatin1String("_CFURLString"));
        if (!tile.isObject() || !fileData.isObject() || !urlText.isString())
            continue;
        const QUrl url(urlText.toString(), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        const QJsonValue arrangement = tile.toObject().value(QLatin1String("arrangement"));
        if (!arrangement.isDouble())
            continue;
        // Arrangements are small whole numbers; a huge one would not even convert to an integer.
        const double number = arrangement.toDouble();
        if (!(std::abs(number) <= 1e9) || number != std::trunc(number))
            continue;
        if (const std::optional<FinderDrawerSortMode> mode = arrangementMode(qint64(number)))
            modes.insert(folderKey(url), *mode);
    }
    return modes;
}

QHash<QString, FinderDrawerSortMode> dockSortModes(const QByteArray& preferencesJson)
{
    if (preferencesJson.size() > kMaximumStoredBytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(preferencesJson);
    const QJsonValue others = document.object().value(QLatin1String("persistent-others"));
    return others.isArray() ? dockSortModes(others.toArray()) : QHash<QString, FinderDrawerSortMode>{};
}

} // namespace quaymark::FinderDrawerSortModeSettings
