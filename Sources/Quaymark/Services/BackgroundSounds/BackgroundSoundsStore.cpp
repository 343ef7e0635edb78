#include "Services/BackgroundSounds/BackgroundSoundsStore.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/BackgroundSounds/BackgroundSoundArchive.hpp"

#include <QDir>
#include <QMutex>

#include <limits>

namespace quaymark {

namespace {

QMutex g_backgroundSoundsStoreMutex;
std::shared_ptr<const BackgroundSoundsStore> g_backgroundSoundsStore;

const QString kBackgroundSoundsAssetFolder = QStringLiteral("com_apple_MobileAsset_ComfortSoundsAssets");

} // namespace

QList<BackgroundSoundsStore::KnownSound> BackgroundSoundsStore::knownSounds()
{
    return {
        {QStringLiteral("PinkNoise"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.PinkNoise"), QStringLiteral("Balanced Noise"))},
        {QStringLiteral("WhiteNoise"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.WhiteNoise"), QStringLiteral("Bright Noise"))},
        {QStringLiteral("BrownNoise"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.BrownNoise"), QStringLiteral("Dark Noise"))},
        {QStringLiteral("Ocean"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Ocean"), QStringLiteral("Ocean"))},
        {QStringLiteral("Rain"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Rain"), QStringLiteral("Rain"))},
        {QStringLiteral("Stream"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Stream"), QStringLiteral("Stream"))},
        {QStringLiteral("Night"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Night"), QStringLiteral("Night"))},
        {QStringLiteral("Fire"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Fire"), QStringLiteral("Fire"))},
        {QStringLiteral("Babble"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Babble"), QStringLiteral("Babble"))},
        {QStringLiteral("Steam"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Steam"), QStringLiteral("Steam"))},
        {QStringLiteral("Airplane"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Airplane"), QStringLiteral("Airplane"))},
        {QStringLiteral("Boat"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Boat"), QStringLiteral("Boat"))},
        {QStringLiteral("Bus"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Bus"), QStringLiteral("Bus"))},
        {QStringLiteral("Train"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.Train"), QStringLiteral("Train"))},
        {QStringLiteral("RainOnRoof"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.RainOnRoof"), QStringLiteral("Rain on Roof"))},
        {QStringLiteral("QuietNight"), QuaymarkL10n::string(QStringLiteral("backgroundSounds.sound.QuietNight"), QStringLiteral("Quiet Night"))},
    };
}

QStringList BackgroundSoundsStore::systemSettingsAddresses()
{
    const QString scheme = QStringLiteral("x-apple.systempreferences:");
    return {scheme + QStringLiteral("com.apple.Accessibility-Settings.extension?AX_BACKGROUND_SOUNDS"),
            scheme + QStringLiteral("com.apple.Accessibility-Settings.extension?backgroundSounds"),
            scheme + QStringLiteral("com.apple.Accessibility-Settings.extension?Audio")};
}

BackgroundSoundsStore::Locations BackgroundSoundsStore::systemLocations(const QString& homeFolder)
{
    const QString system = QStringLiteral("/System/Library/AssetsV2/") + kBackgroundSoundsAssetFolder;
    Locations locations;
    locations.catalogueFile = system + QLatin1Char('/') + kBackgroundSoundsAssetFolder + QStringLiteral(".xml");
    locations.assetRoots = {system, QStringLiteral("/Library/AssetsV2/") + kBackgroundSoundsAssetFolder};
    if (!homeFolder.isEmpty())
        locations.assetRoots.append(QDir(homeFolder).filePath(QStringLiteral("Library/AssetsV2/") + kBackgroundSoundsAssetFolder));
    return locations;
}

BackgroundSoundsStore::Locations BackgroundSoundsStore::demoLocations(const QString& resourceDirectory)
{
    const QString base = QDir(resourceDirectory).filePath(QStringLiteral("Demo/BackgroundSounds"));
    Locations locations;
    locations.catalogueFile = base + QStringLiteral("/System/") + kBackgroundSoundsAssetFolder + QStringLiteral(".xml");
    locations.assetRoots = {base + QStringLiteral("/System"), base + QStringLiteral("/Library"), base + QStringLiteral("/User")};
    return locations;
}

BackgroundSoundsStore::BackgroundSoundsStore(Environment environment) : m_environment(std::move(environment)) {}

QList<BackgroundSoundChoice> BackgroundSoundsStore::choices() const
{
    const auto installed = BackgroundSoundAssets::installedAssetsByName(m_environment.locations.assetRoots);
    const auto catalogue = BackgroundSoundAssets::catalogAssetsByName(m_environment.locations.catalogueFile);
    QList<BackgroundSoundChoice> result;
    for (const KnownSound& sound : knownSounds()) {
        const auto asset = installed.constFind(sound.systemName);
        const auto listed = catalogue.constFind(sound.systemName);
        const bool isInstalled = asset != installed.cend();
        const bool isListed = listed != catalogue.cend();
        if (!isInstalled && !isListed)
            continue;
        BackgroundSoundChoice choice;
        choice.id = sound.systemName;
        choice.systemName = sound.systemName;
        choice.title = sound.title;
        choice.soundGroup = isInstalled ? asset->soundGroup : listed->soundGroup;
        choice.downloadSize = isListed ? listed->downloadSize : 0;
        if (isInstalled)
            choice.assetDataURL = QUrl::fromLocalFile(asset->assetDataPath);
        result.append(choice);
    }
    return result;
}

std::optional<QString> BackgroundSoundsStore::selectedSoundName() const
{
    if (!m_environment.preferences)
        return std::nullopt;
    const auto stored = m_environment.preferences->read(preferenceDomain(), selectedSoundKey());
    if (!stored || stored->value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const auto record = BackgroundSoundArchive::decode(stored->value.toByteArray());
    if (!record)
        return std::nullopt;
    return record->name;
}

std::expected<void, BackgroundSoundsError> BackgroundSoundsStore::select(const BackgroundSoundChoice& choice) const
{
    if (!choice.assetDataURL)
        return std::unexpected(BackgroundSoundsError::notDownloaded);
    // Without the system's preference store there is no sound setting to change.
    if (!m_environment.preferences)
        return std::unexpected(BackgroundSoundsError::systemClassUnavailable);
    // The stored group is unsigned: a negative group, a folder that is not a local path or a
    // record too large for the stored form is not selected.
    if (choice.soundGroup < 0 || choice.soundGroup > qint64(std::numeric_limits<quint32>::max()) || !choice.assetDataURL->isLocalFile())
        return std::unexpected(BackgroundSoundsError::selectionFailed);
    const auto archive =
        BackgroundSoundArchive::encode({choice.systemName, choice.assetDataURL->toLocalFile(), quint32(choice.soundGroup)});
    if (!archive)
        return std::unexpected(BackgroundSoundsError::selectionFailed);
    platform::PreferenceValue value;
    value.type = platform::PreferenceValue::Type::Other;
    value.value = QVariant(*archive);
    // A write the store refused or could not make lasting is a failed selection, not a success.
    if (!m_environment.preferences->write(preferenceDomain(), selectedSoundKey(), value))
        return std::unexpected(BackgroundSoundsError::selectionFailed);
    if (!m_environment.preferences->synchronize())
        return std::unexpected(BackgroundSoundsError::selectionFailed);
    return {};
}

QCoro::Task<bool> BackgroundSoundsStore::openSystemSettings() const
{
    const std::shared_ptr<platform::Workspace> workspace = m_environment.workspace;
    if (!workspace)
        co_return false;
    if (const std::optional<QString> settings = workspace->applicationPath(desktopSettingsIdentifier())) {
        platform::OpenConfiguration configuration;
        configuration.arguments = {desktopSettingsSoundPane()};
        auto opened = co_await workspace->openApplication(*settings, configuration);
        if (opened)
            co_return true;
    }
    for (const QString& address : systemSettingsAddresses()) {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        auto opened = co_await workspace->openUrl(url);
        if (opened)
            co_return true;
    }
    co_return false;
}

std::shared_ptr<const BackgroundSoundsStore> BackgroundSoundsStore::shared()
{
    QMutexLocker lock(&g_backgroundSoundsStoreMutex);
    return g_backgroundSoundsStore;
}

void BackgroundSoundsStore::installShared(std::shared_ptr<const BackgroundSoundsStore> store)
{
    QMutexLocker lock(&g_backgroundSoundsStoreMutex);
    g_backgroundSoundsStore = std::move(store);
}

} // namespace quaymark
