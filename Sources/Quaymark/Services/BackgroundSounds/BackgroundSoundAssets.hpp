#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The sound assets on disk: the catalogue of downloadable sounds (an XML property list with an
// "Assets" array) and the installed ".asset" folders of the asset roots, each with an Info.plist
// naming its sound and an "AssetData" folder. Every read is bounded; what cannot be read or does
// not have the expected shape is left out. Safe on any thread.
class BackgroundSoundAssets {
public:
    struct InstalledAsset {
        qint64 soundGroup = 0;
        QString assetDataPath; // the asset's "AssetData" folder

        bool operator==(const InstalledAsset&) const = default;
    };

    struct CatalogAsset {
        qint64 soundGroup = 0;
        qint64 downloadSize = 0;
        qint64 formatVersion = 0;

        bool operator==(const CatalogAsset&) const = default;
    };

    // What one Info.plist says of its sound.
    struct InfoSound {
        QString soundName;
        qint64 soundGroup = 0;

        bool operator==(const InfoSound&) const = default;
    };

    // Files larger than these are not read.
    static constexpr qint64 maximumCatalogueBytes = 4 * 1024 * 1024;
    static constexpr qint64 maximumInfoBytes = 256 * 1024;
    // Entries looked at per asset root and catalogue records taken, at most.
    static constexpr int maximumRootEntries = 2048;
    static constexpr int maximumCatalogueRecords = 4096;

    // Later roots win over earlier ones for one name; within a root, the later entry.
    static QMap<QString, InstalledAsset> installedAssetsByName(const QStringList& assetRoots);
    // Empty when the file is missing, too large or not a catalogue.
    static QMap<QString, CatalogAsset> catalogAssetsByName(const QString& catalogueFile);

    // The readers of the two file forms, from their bytes.
    static QMap<QString, CatalogAsset> catalogAssets(const QByteArray& catalogue);
    static std::optional<InfoSound> infoSound(const QByteArray& info);

    // At most `limit` bytes of the file; none when it is missing, unreadable or larger.
    static std::optional<QByteArray> readBounded(const QString& path, qint64 limit);
};

} // namespace quaymark
