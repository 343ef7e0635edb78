#include "Views/Settings/About/AboutBundleInfo.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/QuaymarkUpdateService.hpp"

#include <QCoreApplication>

namespace quaymark {

AboutBundleInfo AboutBundleInfo::ofThisBuild()
{
    AboutBundleInfo info;
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(QUAYMARK_VERSION);
    if (!version.isEmpty())
        info.shortVersion = version;
    const QString channel = QuaymarkUpdateService::distributionChannel();
    if (!channel.isEmpty())
        info.distributionChannel = channel;
    return info;
}

QString AboutBundleInfo::appVersion() const
{
    if (shortVersion && !shortVersion->isEmpty())
        return *shortVersion;
    return QString::fromLatin1(fallbackVersion);
}

QString AboutBundleInfo::appVersionText() const
{
    if (isLocalDistribution())
        return QuaymarkL10n::format("about.version.local", "Version %@ (Local)", appVersion());
    return QuaymarkL10n::format("about.version", "Version %@", appVersion());
}

bool AboutBundleInfo::isOfficialDistribution() const
{
    return distributionChannel && QuaymarkUpdateService::isOfficialChannel(*distributionChannel);
}

bool AboutBundleInfo::isLocalDistribution() const
{
    return distributionChannel == QStringLiteral("local");
}

} // namespace quaymark
