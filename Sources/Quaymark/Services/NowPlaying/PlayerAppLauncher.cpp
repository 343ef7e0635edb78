#include "Services/NowPlaying/PlayerAppLauncher.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark {

QString PlayerAppLaunchError::message() const
{
    switch (kind) {
    case Kind::notAnApplication:
        return QuaymarkL10n::format(QStringLiteral("player.launch.notInstalled"),
                                    QStringLiteral("No player application is installed at %@."), path);
    case Kind::launchFailed:
        return QuaymarkL10n::format(QStringLiteral("player.launch.failed"),
                                    QStringLiteral("The player application at %@ could not be opened."), path);
    }
    return {};
}

namespace PlayerAppLauncher {

QUrl appURL(const QString& text, const QString& home)
{
    if (text.startsWith(QStringLiteral("file://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            return url;
    }
    QString path = text;
    if (path == QStringLiteral("~"))
        path = home;
    else if (path.startsWith(QStringLiteral("~/")))
        path = QDir(home).filePath(path.mid(2));
    return QUrl::fromLocalFile(path);
}

bool isValidAppBundle(const QUrl& location, const platform::ApplicationBundles* bundles)
{
    if (!bundles || !location.isLocalFile())
        return false;
    const QString path = location.toLocalFile();
    const QString suffix = QFileInfo(path).suffix();
    const bool named = suffix.compare(QStringLiteral("app"), Qt::CaseInsensitive) == 0 ||
                       suffix.compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0;
    return named && bundles->metadata(path).has_value();
}

std::optional<QString> appDisplayName(const QString& path, const QString& home,
                                      const platform::ApplicationBundles* bundles)
{
    const QUrl location = appURL(path, home);
    if (!isValidAppBundle(location, bundles))
        return std::nullopt;
    const std::optional<platform::BundleMetadata> metadata = bundles->metadata(location.toLocalFile());
    if (!metadata)
        return std::nullopt;
    if (metadata->displayName && !metadata->displayName->isEmpty())
        return metadata->displayName;
    if (metadata->bundleName && !metadata->bundleName->isEmpty())
        return metadata->bundleName;
    return std::nullopt;
}

std::expected<void, PlayerAppLaunchError> launchApp(const QString& path, const QString& home,
                                                    const std::shared_ptr<platform::Workspace>& workspace,
                                                    const platform::ApplicationBundles* bundles,
                                                    LaunchFinished finished)
{
    const QUrl location = appURL(path, home);
    if (!workspace || !isValidAppBundle(location, bundles))
        return std::unexpected(PlayerAppLaunchError{PlayerAppLaunchError::Kind::notAnApplication, path});
    [](std::shared_ptr<platform::Workspace> workspace, QString bundlePath, QString shownPath,
       LaunchFinished finished) -> QCoro::Task<void> {
        platform::OpenConfiguration configuration;
        configuration.activates = true;
        const auto opened = co_await workspace->openApplication(bundlePath, configuration);
        if (!finished)
            co_return;
        if (opened)
            finished({});
        else
            finished(std::unexpected(PlayerAppLaunchError{PlayerAppLaunchError::Kind::launchFailed, shownPath}));
    }(workspace, location.toLocalFile(), path, std::move(finished));
    return {};
}

} // namespace PlayerAppLauncher

} // namespace quaymark
