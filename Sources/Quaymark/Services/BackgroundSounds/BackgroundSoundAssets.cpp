#include "Services/BackgroundSounds/BackgroundSoundAssets.hpp"

#include "Storage/PropertyListReader.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace quaymark {

namespace {

// A whole number of the list; none for any other value (a real, a text, a boolean).
std::optional<qint64> soundAssetInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong: {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> soundAssetText(const QVariantMap& map, const QString& key)
{
    const auto found = map.constFind(key);
    if (found == map.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

qint64 soundAssetIntegerOrZero(const QVariantMap& map, const QString& key)
{
    return soundAssetInteger(map.value(key)).value_or(0);
}

} // namespace

std::optional<QByteArray> BackgroundSoundAssets::readBounded(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read one byte past the limit: a file that grew after it was opened is still refused.
    QByteArray data = file.read(limit + 1);
    if (data.size() > limit)
        return std::nullopt;
    return data;
}

std::optional<BackgroundSoundAssets::InfoSound> BackgroundSoundAssets::infoSound(const QByteArray& info)
{
    const auto parsed = PropertyListReader::parse(info);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant properties = parsed->toMap().value(QStringLiteral("MobileAssetProperties"));
    if (properties.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap inner = properties.toMap();
    const std::optional<QString> name = soundAssetText(inner, QStringLiteral("SoundName"));
    if (!name)
        return std::nullopt;
    return InfoSound{*name, soundAssetIntegerOrZero(inner, QStringLiteral("SoundGroup"))};
}

QMap<QString, BackgroundSoundAssets::InstalledAsset> BackgroundSoundAssets::installedAssetsByName(const QStringList& assetRoots)
{
    QMap<QString, InstalledAsset> assets;
    for (const QString& root : assetRoots) {
        const QDir folder(root);
        if (root.isEmpty() || !folder.exists())
            continue;
        // Hidden entries are skipped; the name order stands in for the listing's order.
        QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        if (entries.size() > maximumRootEntries)
            entries.resize(maximumRootEntries);
        for (const QString& entry : entries) {
            if (QFileInfo(entry).suffix() != QLatin1String("asset"))
                continue;
            const QString assetPath = folder.filePath(entry);
            const std::optional<QByteArray> info = readBounded(assetPath + QStringLiteral("/Info.plist"), maximumInfoBytes);
            if (!info)
                continue;
            const std::optional<InfoSound> sound = infoSound(*info);
            if (!sound)
                continue;
            const QString assetData = assetPath + QStringLiteral("/AssetData");
            if (!QFileInfo(assetData).isDir())
                continue;
            assets.insert(sound->soundName, InstalledAsset{sound->soundGroup, assetData});
        }
    }
    return assets;
}

QMap<QString, BackgroundSoundAssets::CatalogAsset> BackgroundSoundAssets::catalogAssets(const QByteArray& catalogue)
{
    QMap<QString, CatalogAsset> assets;
    const auto parsed = PropertyListReader::parse(catalogue);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return assets;
    const QVariant list = parsed->toMap().value(QStringLiteral("Assets"));
    if (list.typeId() != QMetaType::QVariantList)
        return assets;
    const QVariantList records = list.toList();
    // An array holding anything but dictionaries is not a catalogue.
    for (const QVariant& record : records) {
        if (record.typeId() != QMetaType::QVariantMap)
            return {};
    }
    int taken = 0;
    for (const QVariant& record : records) {
        if (taken == maximumCatalogueRecords)
            break;
        ++taken;
        const QVariantMap map = record.toMap();
        const std::optional<QString> name = soundAssetText(map, QStringLiteral("SoundName"));
        if (!name)
            continue;
        const CatalogAsset asset{soundAssetIntegerOrZero(map, QStringLiteral("SoundGroup")),
                                 soundAssetIntegerOrZero(map, QStringLiteral("_DownloadSize")),
                                 soundAssetIntegerOrZero(map, QStringLiteral("FormatVersion"))};
        // The highest version wins; between equal versions, the later record.
        const auto existing = assets.constFind(*name);
        if (existing != assets.cend() && existing->formatVersion > asset.formatVersion)
            continue;
        assets.insert(*name, asset);
    }
    return assets;
}

QMap<QString, BackgroundSoundAssets::CatalogAsset> BackgroundSoundAssets::catalogAssetsByName(const QString& catalogueFile)
{
    if (catalogueFile.isEmpty())
        return {};
    const std::optional<QByteArray> data = readBounded(catalogueFile, maximumCatalogueBytes);
    return data ? catalogAssets(*data) : QMap<QString, CatalogAsset>{};
}

} // namespace quaymark
