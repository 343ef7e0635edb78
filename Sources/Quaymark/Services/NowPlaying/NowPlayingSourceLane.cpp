#include "Services/NowPlaying/NowPlayingSourceLane.hpp"

#include <array>
#include <utility>

namespace quaymark {

namespace {

struct KnownBrowser {
    const char* bundleIdentifier; // lower case
    const char* name;             // the application name
};

constexpr std::array<KnownBrowser, 8> knownBrowsers{{
    {"com.google.chrome.canary", "Google Chrome Canary"},
    {"com.google.chrome", "Google Chrome"},
    {"com.microsoft.edgemac", "Microsoft Edge"},
    {"com.brave.browser", "Brave Browser"},
    {"org.chromium.chromium", "Chromium"},
    {"company.thebrowser.browser", "Arc"},
    {"com.vivaldi.vivaldi", "Vivaldi"},
    {"com.operasoftware.opera", "Opera"},
}};

std::optional<QString> knownIdentifier(const QString& text)
{
    const QString lowered = text.trimmed().toLower();
    if (lowered.isEmpty())
        return std::nullopt;
    for (const KnownBrowser& browser : knownBrowsers) {
        if (lowered == QLatin1String(browser.bundleIdentifier) || lowered == QString::fromLatin1(browser.name).toLower())
            return QString::fromLatin1(browser.bundleIdentifier);
    }
    return std::nullopt;
}

// The bundle identifier an "app:<bundle>" or "app-window:<bundle>:<window>" id names.
std::optional<QString> idBundle(const QString& id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.startsWith(QLatin1String("app:pid:")))
        return std::nullopt;
    if (trimmed.startsWith(QLatin1String("app:")))
        return trimmed.mid(4);
    if (trimmed.startsWith(QLatin1String("app-window:"))) {
        const QString rest = trimmed.mid(11);
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        return colon > 0 ? rest.left(colon) : rest;
    }
    return std::nullopt;
}

} // namespace

NowPlayingAllowedBrowsers NowPlayingAllowedBrowsers::knownChromiumBrowsers()
{
    // Bundle identifiers in their usual spelling.
    static const std::array<std::pair<const char*, const char*>, 8> spelled{{
        {"Google Chrome", "com.google.Chrome"},
        {"Google Chrome Canary", "com.google.Chrome.canary"},
        {"Microsoft Edge", "com.microsoft.edgemac"},
        {"Brave Browser", "com.brave.Browser"},
        {"Chromium", "org.chromium.Chromium"},
        {"Arc", "company.thebrowser.Browser"},
        {"Vivaldi", "com.vivaldi.Vivaldi"},
        {"Opera", "com.operasoftware.Opera"},
    }};
    NowPlayingAllowedBrowsers browsers;
    for (const auto& [name, bundle] : spelled) {
        browsers.names.append(QString::fromLatin1(name));
        browsers.bundleIdentifiersByName.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(bundle));
    }
    return browsers;
}

namespace NowPlayingSourceLane {

QSet<QString> replacementBundleIdentifiers(const QList<ChromePlaybackSource>& sources,
                                           const QHash<QString, QString>& browserBundleIdentifiersByName)
{
    QSet<QString> result;
    for (const ChromePlaybackSource& source : sources) {
        const auto found = browserBundleIdentifiersByName.constFind(source.browserName.toLower());
        if (found != browserBundleIdentifiersByName.constEnd())
            result.insert(*found);
    }
    return result;
}

std::optional<QString> supportedBrowserBundleIdentifier(const NowPlayingInfo& item)
{
    if (const auto* system = item.commandTarget.asSystemNowPlaying())
        if (auto found = knownIdentifier(system->bundleIdentifier))
            return found;
    if (const std::optional<QString> bundle = idBundle(item.id))
        if (auto found = knownIdentifier(*bundle))
            return found;
    return knownIdentifier(item.source);
}

QList<NowPlayingInfo> systemItems(const QList<NowPlayingInfo>& items, const QSet<QString>& browsersReplacedByTabLane)
{
    if (browsersReplacedByTabLane.isEmpty())
        return items;
    QSet<QString> replaced;
    for (const QString& bundle : browsersReplacedByTabLane)
        replaced.insert(bundle.toLower());
    QList<NowPlayingInfo> kept;
    for (const NowPlayingInfo& item : items) {
        const std::optional<QString> browser = supportedBrowserBundleIdentifier(item);
        if (!browser || !replaced.contains(*browser))
            kept.append(item);
    }
    return kept;
}

} // namespace NowPlayingSourceLane

} // namespace quaymark
