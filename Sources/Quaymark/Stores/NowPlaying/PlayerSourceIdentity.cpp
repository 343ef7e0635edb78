#include "Stores/NowPlaying/PlayerSourceIdentity.hpp"

#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Stores/NowPlaying/NowPlayingText.hpp"

namespace quaymark::PlayerSourceIdentity {

std::optional<QString> appBundleIdentifier(const QString& nowPlayingID)
{
    static const QString windowPrefix = QStringLiteral("app-window:");
    static const QString appPrefix = QStringLiteral("app:");
    QString candidate;
    if (nowPlayingID.startsWith(windowPrefix)) {
        const QString rest = nowPlayingID.mid(windowPrefix.size());
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            candidate = rest.left(colon).trimmed();
    } else if (nowPlayingID.startsWith(appPrefix)) {
        candidate = nowPlayingID.mid(appPrefix.size());
    } else {
        return std::nullopt;
    }
    candidate = candidate.trimmed();
    if (candidate.isEmpty() || candidate.startsWith(QLatin1String("pid:")))
        return std::nullopt;
    return NowPlayingText::normalized(candidate);
}

std::optional<QString> sourceKey(const NowPlayingInfo& item)
{
    if (item.sourceURL) {
        const QString scheme = item.sourceURL->scheme().toLower();
        QString host = item.sourceURL->host().toLower();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !host.isEmpty()) {
            if (host.startsWith(QLatin1String("www.")))
                host.remove(0, 4);
            return QStringLiteral("web:") + host;
        }
    }
    if (item.commandTarget.asChromeTab())
        return std::nullopt;
    if (const auto* system = item.commandTarget.asSystemNowPlaying())
        return QStringLiteral("app:") + system->bundleIdentifier;
    if (const auto bundle = appBundleIdentifier(item.id))
        return QStringLiteral("app:") + *bundle;
    return std::nullopt;
}

std::optional<QString> genericTabAudioBundleIdentifier(const NowPlayingInfo& item)
{
    if (const auto* tab = item.commandTarget.asChromeTab()) {
        if (tab->browserName == QLatin1String("Google Chrome"))
            return std::nullopt;
        return BrowserCapabilityCatalog::bundleIdentifierForBrowserName(tab->browserName);
    }
    if (const auto* system = item.commandTarget.asSystemNowPlaying()) {
        if (!item.hostBrowserBundleIdentifier.isEmpty() && BrowserCapabilityCatalog::knownBrowser(item.hostBrowserBundleIdentifier))
            return item.hostBrowserBundleIdentifier;
        // Safari's media plays in its GPU process.
        const QString bundle = system->bundleIdentifier == QLatin1String("com.apple.WebKit.GPU")
            ? QStringLiteral("com.apple.Safari")
            : system->bundleIdentifier;
        if (bundle == QLatin1String("com.google.Chrome"))
            return std::nullopt;
        if (BrowserCapabilityCatalog::knownBrowser(bundle))
            return bundle;
        return std::nullopt;
    }
    return std::nullopt;
}

qsizetype sourceApplicationIndex(const NowPlayingInfo& item, const QList<RunningAppInfo>& apps)
{
    const std::optional<QString> candidate = appBundleIdentifier(item.id);
    const QString source = NowPlayingText::normalized(item.source);
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const RunningAppInfo& app = apps[i];
        const QString bundle = app.bundleIdentifier ? NowPlayingText::normalized(*app.bundleIdentifier) : QString();
        if (candidate && *candidate == bundle)
            return i;
        if (!source.isEmpty() && (source == bundle || source == NowPlayingText::normalized(app.name)))
            return i;
    }
    return -1;
}

} // namespace quaymark::PlayerSourceIdentity
