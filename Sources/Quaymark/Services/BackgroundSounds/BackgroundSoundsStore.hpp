#pragma once

#include "Services/BackgroundSounds/BackgroundSoundAssets.hpp"
#include "Services/BackgroundSounds/BackgroundSoundChoice.hpp"
#include "Services/BackgroundSounds/BackgroundSoundsError.hpp"

#include "Platform/System/PreferenceDomains.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>

namespace quaymark {

// Which of the system's background sounds exist, are downloaded and are selected, and making
// another downloaded one the selected sound. Keeps nothing: every call reads the files and the
// preference domain afresh. choices, selectedSoundName and select read files or the preference
// store and may run on any thread (the picker calls them off the main thread);
// openSystemSettings runs on the main thread.
class BackgroundSoundsStore {
public:
    // Where the sound assets are: the catalogue file and the asset roots, in rising precedence.
    struct Locations {
        QString catalogueFile;
        QStringList assetRoots;
    };

    struct Environment {
        Locations locations;
        // The system's preference domains; none: no sound can be read or selected.
        std::shared_ptr<platform::PreferenceDomains> preferences;
        // Opens the settings application; none: nothing opens.
        std::shared_ptr<platform::Workspace> workspace;
    };

    struct KnownSound {
        QString systemName;
        QString title; // in the interface language
    };

    static QString preferenceDomain() { return QStringLiteral("com.apple.ComfortSounds"); }
    static QString selectedSoundKey() { return QStringLiteral("ComfortSoundsSelectedSound"); }
    // The desktop's settings application and its sound pane.
    static QString desktopSettingsIdentifier() { return QStringLiteral("org.gnome.Settings"); }
    static QString desktopSettingsSoundPane() { return QStringLiteral("sound"); }
    // The simulated system's settings addresses, tried in order.
    static QStringList systemSettingsAddresses();

    // The system's own places (the catalogue, then the system, local and user asset roots).
    static Locations systemLocations(const QString& homeFolder);
    // The demo desktop's copies inside the resource folder.
    static Locations demoLocations(const QString& resourceDirectory);

    // The sounds offered, in this order, with their titles.
    static QList<KnownSound> knownSounds();

    explicit BackgroundSoundsStore(Environment environment);

    const Environment& environment() const { return m_environment; }

    // The known sounds that are installed or in the catalogue, in the known order.
    QList<BackgroundSoundChoice> choices() const;
    // The stored selection's name; none when nothing (readable) is stored.
    std::optional<QString> selectedSoundName() const;
    // Stores the choice as the selected sound. Nothing is written on failure.
    std::expected<void, BackgroundSoundsError> select(const BackgroundSoundChoice& choice) const;
    // The desktop's settings on its sound pane where it has one, else the first simulated settings
    // address that opens; whether anything opened.
    QCoro::Task<bool> openSystemSettings() const;

    // The program's store (set by the start-up); none before.
    static std::shared_ptr<const BackgroundSoundsStore> shared();
    static void installShared(std::shared_ptr<const BackgroundSoundsStore> store);

private:
    Environment m_environment;
};

} // namespace quaymark
