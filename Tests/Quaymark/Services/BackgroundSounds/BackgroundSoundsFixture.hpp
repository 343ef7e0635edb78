#pragma once

#include "Platform/System/InMemoryPreferenceDomains.hpp"
#include "Services/BackgroundSounds/BackgroundSoundsStore.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace quaymark::testing {

// Preference domains in memory that can be told to refuse writes or to fail to synchronise.
class RefusablePreferenceDomains final : public platform::PreferenceDomains {
public:
    std::optional<platform::PreferenceValue> read(const QString& domain, const QString& key) const override
    {
        return m_store.read(domain, key);
    }
    bool write(const QString& domain, const QString& key, const platform::PreferenceValue& value) override
    {
        ++writes;
        return !refusesWrites && m_store.write(domain, key, value);
    }
    bool remove(const QString& domain, const QString& key) override { return m_store.remove(domain, key); }
    std::optional<platform::PreferenceDictionary> persistentDomain(const QString& domain) const override
    {
        return m_store.persistentDomain(domain);
    }
    bool setPersistentDomain(const QString& domain, const platform::PreferenceDictionary& values) override
    {
        return m_store.setPersistentDomain(domain, values);
    }
    bool synchronize() override { return !failsSynchronize; }

    std::atomic<bool> refusesWrites = false;
    std::atomic<bool> failsSynchronize = false;
    std::atomic<int> writes = 0;

private:
    platform::InMemoryPreferenceDomains m_store;
};

inline QByteArray plistDocument(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// The Info.plist of an asset naming `name` (and its group, when given).
inline QByteArray assetInfo(const QString& name, std::optional<qint64> group = std::nullopt)
{
    QByteArray inner = "<key>SoundName</key><string>" + name.toUtf8() + "</string>";
    if (group)
        inner += "<key>SoundGroup</key><integer>" + QByteArray::number(*group) + "</integer>";
    return plistDocument("<dict><key>MobileAssetProperties</key><dict>" + inner + "</dict></dict>");
}

struct CatalogueRecord {
    QString name;
    qint64 group = 0;
    qint64 size = 0;
    qint64 version = 1;
};

inline QByteArray catalogue(const QList<CatalogueRecord>& records)
{
    QByteArray items;
    for (const CatalogueRecord& r : records)
        items += "<dict><key>SoundName</key><string>" + r.name.toUtf8() + "</string><key>SoundGroup</key><integer>"
                 + QByteArray::number(r.group) + "</integer><key>_DownloadSize</key><integer>" + QByteArray::number(r.size)
                 + "</integer><key>FormatVersion</key><integer>" + QByteArray::number(r.version) + "</integer></dict>";
    return plistDocument("<dict><key>Assets</key><array>" + items + "</array></dict>");
}

// Three asset roots and a catalogue file in a temporary folder.
class SoundAssetFolders {
public:
    enum Root { system = 0, local = 1, user = 2 };

    SoundAssetFolders()
    {
        for (const char* name : {"system", "local", "user"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(name));
    }

    BackgroundSoundsStore::Locations locations() const
    {
        return {m_dir.filePath(QStringLiteral("catalogue.xml")),
                {m_dir.filePath(QStringLiteral("system")), m_dir.filePath(QStringLiteral("local")), m_dir.filePath(QStringLiteral("user"))}};
    }
    QString rootPath(Root root) const { return locations().assetRoots.at(root); }

    // An asset folder with this Info.plist; with an "AssetData" folder unless told otherwise.
    QString addAsset(Root root, const QString& folderName, const QByteArray& info, bool withAssetData = true) const
    {
        const QString folder = rootPath(root) + QLatin1Char('/') + folderName;
        QDir().mkpath(folder);
        if (withAssetData)
            QDir().mkpath(folder + QStringLiteral("/AssetData"));
        write(folder + QStringLiteral("/Info.plist"), info);
        return folder + QStringLiteral("/AssetData");
    }
    QString addSound(Root root, const QString& name, qint64 group = 1) const
    {
        return addAsset(root, name + QStringLiteral(".asset"), assetInfo(name, group));
    }
    void writeCatalogue(const QByteArray& data) const { write(locations().catalogueFile, data); }

    static void write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace quaymark::testing
