#include "Views/Settings/Dock/DefaultPlayerBinding.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/NowPlaying/PlayerAppLauncher.hpp"

namespace quaymark {

namespace DefaultPlayerBinding {

QString trimmedPath(const QString& storedPath)
{
    return storedPath.trimmed();
}

QString statusText(const QString& storedPath, const QString& home, const platform::ApplicationBundles* bundles)
{
    const QString path = trimmedPath(storedPath);
    if (path.isEmpty())
        return QuaymarkL10n::string(QStringLiteral("settings.player.notSelected"), QStringLiteral("Not Selected"));
    if (PlayerAppLauncher::isValidAppBundle(PlayerAppLauncher::appURL(path, home), bundles)) {
        if (const auto name = PlayerAppLauncher::appDisplayName(path, home, bundles); name && !name->isEmpty())
            return *name;
        return QuaymarkL10n::string(QStringLiteral("settings.player.bound"), QStringLiteral("Player Selected"));
    }
    return QuaymarkL10n::string(QStringLiteral("settings.player.invalidPath"),
                                QStringLiteral("The app is unavailable. Choose it again."));
}

QString expandedPath(const QString& storedPath, const QString& home)
{
    const QString path = trimmedPath(storedPath);
    if (path.isEmpty())
        return {};
    const QUrl url = PlayerAppLauncher::appURL(path, home);
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace DefaultPlayerBinding

} // namespace quaymark
