// The simulated answers of Chromium-family browsers to the media scan: the listing of tabs worth
// reading and the read of one tab, worked out from the tabs' media as the page script sees it.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quaymark::platform {

namespace simulated_chromium_playback_detail {

using namespace SimulatedChromiumScriptSupport;

constexpr int textLimit = 600;

bool isMediaLooking(const QString& url, const QString& title)
{
    static const QStringList urlFragments{
        QStringLiteral("youtube."),      QStringLiteral("youtu.be/"), QStringLiteral("spotify."),
        QStringLiteral("bilibili."),     QStringLiteral("soundcloud."), QStringLiteral("vimeo."),
        QStringLiteral("twitch."),       QStringLiteral("music.youtube."), QStringLiteral("music.apple."),
        QStringLiteral("music.163.com"), QStringLiteral("y.qq.com"),  QStringLiteral("ximalaya."),
        QStringLiteral("douyin."),       QStringLiteral("kuaishou."), QStringLiteral("tiktok.")};
    static const QStringList titleFragments{QStringLiteral("youtube"), QStringLiteral("spotify"), QStringLiteral("bilibili"),
                                            QStringLiteral("soundcloud"), QStringLiteral("podcast"), QStringLiteral("music"),
                                            QStringLiteral("video"), QStringLiteral("直播"), QStringLiteral("视频"),
                                            QStringLiteral("音乐"), QStringLiteral("播客")};
    static const QRegularExpression mediaFile(QStringLiteral("\\.(mp4|m4v|webm|mov|mp3|m4a|aac|flac|wav)(\\?|#|$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString address = url.toLower();
    QString name = title.normalized(QString::NormalizationForm_KC).toLower();
    name.remove(QChar(0x201C)).remove(QChar(0x201D)).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    name = name.simplified();
    if (mediaFile.match(address).hasMatch())
        return true;
    for (const QString& fragment : urlFragments)
        if (address.contains(fragment))
            return true;
    for (const QString& fragment : titleFragments)
        if (name.contains(fragment))
            return true;
    return false;
}

QString compact(const QJsonDocument& document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// The browser's listing: private windows are left out.
ScriptResult candidates(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    QJsonArray list;
    if (const auto* app = runningChromium(desktop, request)) {
        for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
            if (browserWindow->mode == QLatin1String("incognito"))
                continue;
            for (int i = 0; i < browserWindow->tabs.size(); ++i) {
                const SimulatedTab& tab = browserWindow->tabs[i];
                const bool isActive = i + 1 == browserWindow->activeTabIndex;
                const bool isMedia = isMediaLooking(tab.url, tab.title);
                if (!isActive && !isMedia)
                    continue;
                list.append(QJsonObject{{QStringLiteral("windowID"), browserWindow->id},
                                        {QStringLiteral("tabID"), tab.id},
                                        {QStringLiteral("tabIndex"), i + 1},
                                        {QStringLiteral("priority"), isMedia && isActive ? 0 : (isMedia ? 1 : 2)}});
            }
        }
    }
    return printed(compact(QJsonDocument(list)));
}

const SimulatedTab* targetTab(const SimulatedBrowserWindow& browserWindow, const QString& tabID, int cachedIndex)
{
    if (cachedIndex >= 1 && cachedIndex <= browserWindow.tabs.size() && browserWindow.tabs[cachedIndex - 1].id == tabID)
        return &browserWindow.tabs[cachedIndex - 1];
    for (const SimulatedTab& tab : browserWindow.tabs)
        if (tab.id == tabID)
            return &tab;
    return nullptr;
}

// The tab read: the page's media element and session as the page script reports them, judged
// the way the script judges them.
ScriptResult readTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const QString null = QStringLiteral("null");
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(null);
    const QString windowID = request.parameters.value(QStringLiteral("windowID")).toString();
    const SimulatedBrowserWindow* browserWindow = nullptr;
    for (const auto* candidate : windowsFrontToBack(desktop, *app))
        if (candidate->id == windowID) {
            browserWindow = candidate;
            break;
        }
    if (!browserWindow || browserWindow->mode == QLatin1String("incognito"))
        return printed(null);
    const SimulatedTab* tab = targetTab(*browserWindow, request.parameters.value(QStringLiteral("tabID")).toString(),
                                        request.parameters.value(QStringLiteral("tabIndex")).toInt());
    if (!tab)
        return printed(null);
    if (!app->allowsJavaScriptFromAppleEvents)
        return printed(QStringLiteral("\"javascript-disabled\""));
    if (tab->pageScripting != SimulatedPageScripting::Runs || !tab->media)
        return printed(null);
    const SimulatedTabMedia& media = *tab->media;
    const bool playable = media.isLoaded || media.elapsed > 0 || media.duration > 0;
    const bool running = playable && media.isPlaying;
    const int playingCount = running && !media.isMuted ? 1 : 0;
    const int silentCount = running && media.isMuted ? 1 : 0;
    const int audibleCount = playable && !media.isMuted ? 1 : 0;
    const bool hasMetadata = !media.title.isEmpty() || !media.artist.isEmpty() || !media.album.isEmpty();
    // The session says "playing" while the page means to play; a pause button shows only while
    // loaded media plays.
    const bool isPlaying = playingCount > 0 || (playable && media.isPlaying);
    const double duration = playable ? media.duration : 0;
    const double elapsed = playable ? media.elapsed : 0;
    if ((playingCount == 0 && silentCount > 0) || (playingCount == 0 && playable && audibleCount == 0)
        || (!isPlaying && !hasMetadata && duration <= 0 && elapsed <= 0))
        return printed(null);
    QStringList parts;
    for (const QString& part : {media.artist, media.album})
        if (!part.isEmpty())
            parts << part;
    const bool videoSite = tab->url.toLower().contains(QLatin1String("youtube."));
    const QString title = videoSite ? tab->title : (media.title.isEmpty() ? tab->title : media.title);
    return printed(compact(QJsonDocument(QJsonObject{
        {QStringLiteral("title"), title.left(textLimit)},
        {QStringLiteral("subtitle"), parts.join(QStringLiteral(" \u00B7 ")).left(textLimit)},
        {QStringLiteral("url"), tab->url},
        {QStringLiteral("artworkURL"), QJsonValue::Null},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("elapsed"), elapsed},
        {QStringLiteral("isPlaying"), isPlaying},
    })));
}

} // namespace simulated_chromium_playback_detail

void registerChromiumPlaybackScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::chromiumPlaybackCandidates, &simulated_chromium_playback_detail::candidates);
    runner.registerOperation(ScriptOperation::chromiumPlaybackTab, &simulated_chromium_playback_detail::readTab);
}

} // namespace quaymark::platform
