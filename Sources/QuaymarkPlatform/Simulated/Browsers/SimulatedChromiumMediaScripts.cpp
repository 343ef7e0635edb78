// The simulated answers of Google Chrome to the media probes (page scripts run in its tabs) and
// to the scripts that open new tabs, copies and incognito tabs.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace quaymark::platform {

namespace simulated_chromium_media_scripts {

using namespace SimulatedChromiumScriptSupport;

// The media scripts clip titles to this many UTF-16 code units.
constexpr int mediaTitleLimit = 600;
const QString newTabTitle = QStringLiteral("New Tab");

QString clipped(const QString& text)
{
    return text.size() > mediaTitleLimit ? text.left(mediaTitleLimit) : text;
}

QString compact(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// What the media page script answers in the tab: null when it cannot run, an empty record when
// the page answers nothing.
QJsonValue pageMediaRecord(const SimulatedTab& tab)
{
    switch (tab.pageScripting) {
    case SimulatedPageScripting::Fails:
        return QJsonValue::Null;
    case SimulatedPageScripting::AnswersNothing:
        return QJsonObject();
    case SimulatedPageScripting::Runs:
        break;
    }
    const SimulatedTabMedia media = tab.media.value_or(SimulatedTabMedia{});
    const bool present = tab.media.has_value();
    return QJsonObject{
        {QStringLiteral("documentTitle"), tab.title},
        {QStringLiteral("mediaTitle"), media.title},
        {QStringLiteral("mediaArtist"), media.artist},
        {QStringLiteral("mediaAlbum"), media.album},
        {QStringLiteral("playingCount"), present && media.isPlaying && media.isLoaded ? 1 : 0},
        {QStringLiteral("hasRecentMedia"), present && media.isLoaded && (media.elapsed > 0 || media.duration > 0)},
    };
}

QJsonObject mediaTabRecord(const SimulatedTab& tab, int index)
{
    return QJsonObject{{QStringLiteral("chromeTabID"), tab.id},
                       {QStringLiteral("index"), index},
                       {QStringLiteral("title"), clipped(tab.title)},
                       {QStringLiteral("url"), tab.url},
                       {QStringLiteral("media"), pageMediaRecord(tab)}};
}

// activeOnly: the active tab of each window only.
ScriptResult tabMedia(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const bool activeOnly = request.parameters.value(QStringLiteral("activeOnly")).toBool();
    QJsonArray windows;
    if (app) {
        const auto ordered = windowsFrontToBack(desktop, *app);
        for (int i = 0; i < ordered.size(); ++i) {
            const SimulatedBrowserWindow& browserWindow = *ordered[i];
            const int active = browserWindow.activeTabIndex;
            QJsonArray tabs;
            for (int t = 0; t < browserWindow.tabs.size(); ++t)
                if (!activeOnly || t + 1 == active)
                    tabs.append(mediaTabRecord(browserWindow.tabs[t], t + 1));
            windows.append(QJsonObject{
                {QStringLiteral("chromeWindowID"), browserWindow.id},
                {QStringLiteral("index"), i + 1},
                {QStringLiteral("activeTabIndex"), active},
                {QStringLiteral("activeTitle"), clipped(browserWindow.tabs.at(active - 1).title)},
                {QStringLiteral("bounds"), boundsRecord(desktop.window(browserWindow.window)->bounds)},
                {QStringLiteral("tabs"), tabs},
            });
        }
    }
    return printed(compact(windows));
}

// The play-state page script: an element plays when it has loaded, plays and is audible; times
// come from the element, -1 without one.
QJsonValue playbackRecord(const SimulatedTab& tab)
{
    if (tab.pageScripting == SimulatedPageScripting::AnswersNothing)
        return QJsonValue::Null;
    if (!tab.media)
        return QJsonObject{{QStringLiteral("isPlaying"), false}, {QStringLiteral("elapsed"), -1}, {QStringLiteral("duration"), -1}};
    const SimulatedTabMedia& media = *tab.media;
    const bool usable = media.isLoaded || media.elapsed > 0 || media.duration > 0;
    return QJsonObject{{QStringLiteral("isPlaying"), usable && media.isPlaying && !media.isMuted},
                       {QStringLiteral("elapsed"), media.elapsed},
                       {QStringLiteral("duration"), media.duration}};
}

const SimulatedBrowserWindow* browserWindowWithID(const SimulatedDesktop& desktop, const SimulatedApplication& app, const QString& id)
{
    for (const auto* browserWindow : windowsFrontToBack(desktop, app))
        if (browserWindow->id == id)
            return browserWindow;
    return nullptr;
}

// The AppleScript operations name the window by its number.
const SimulatedBrowserWindow* browserWindowWithNumber(const SimulatedDesktop& desktop, const SimulatedApplication& app, qint64 number)
{
    for (const auto* browserWindow : windowsFrontToBack(desktop, app)) {
        bool ok = false;
        if (browserWindow->id.toLongLong(&ok) == number && ok)
            return browserWindow;
    }
    return nullptr;
}

ScriptResult mediaPlaybackStates(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    QJsonObject result;
    if (const auto* app = runningChromium(desktop, request)) {
        for (const QVariant& target : request.parameters.value(QStringLiteral("targets")).toList()) {
            const QStringList pair = target.toStringList();
            if (pair.size() != 2)
                continue;
            const auto* browserWindow = browserWindowWithID(desktop, *app, pair[0]);
            if (!browserWindow)
                continue;
            const auto tab = std::find_if(browserWindow->tabs.cbegin(), browserWindow->tabs.cend(),
                                          [&](const SimulatedTab& candidate) { return candidate.id == pair[1]; });
            if (tab == browserWindow->tabs.cend() || tab->pageScripting == SimulatedPageScripting::Fails)
                continue;
            result.insert(pair[0] + QLatin1Char(':') + pair[1], playbackRecord(*tab));
        }
    }
    return printed(compact(result));
}

// The media of the tab a player script names, when its page runs scripts and holds media.
struct ScriptedTabMedia {
    qint32 pid = 0;
    QString tabID;
    SimulatedTabMedia media;
};

std::optional<ScriptedTabMedia> scriptedTabMedia(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return std::nullopt;
    const auto* browserWindow = browserWindowWithID(desktop, *app, request.parameters.value(QStringLiteral("chromeWindowID")).toString());
    const QString tabID = request.parameters.value(QStringLiteral("chromeTabID")).toString();
    if (!browserWindow)
        return std::nullopt;
    const auto tab = std::find_if(browserWindow->tabs.cbegin(), browserWindow->tabs.cend(),
                                  [&](const SimulatedTab& candidate) { return candidate.id == tabID; });
    if (tab == browserWindow->tabs.cend() || tab->pageScripting != SimulatedPageScripting::Runs || !tab->media)
        return std::nullopt;
    return ScriptedTabMedia{app->info.pid, tabID, *tab->media};
}

// The player command script in a tab's page. Media elements take toggle and the 10 s steps;
// "next" and "previous" need page buttons, which the simulated pages do not draw. A tab that
// never loaded its media loads it first (the script shows the tab for that, then restores the
// active one).
ScriptResult mediaCommand(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    std::optional<ScriptedTabMedia> found = scriptedTabMedia(desktop, request);
    if (!found)
        return printed(QStringLiteral("0"));
    SimulatedTabMedia& media = found->media;
    const QString command = request.parameters.value(QStringLiteral("command")).toString();
    const double length = media.duration > 0 ? media.duration : 9007199254740991.0;
    if (command == QLatin1String("toggle")) {
        media.isLoaded = true;
        media.isPlaying = !media.isPlaying;
    } else if (command == QLatin1String("forward")) {
        media.elapsed = std::min(length, std::max(media.elapsed, 0.0) + 10);
    } else if (command == QLatin1String("backward")) {
        media.elapsed = std::max(0.0, media.elapsed - 10);
    } else {
        return printed(QStringLiteral("0"));
    }
    desktop.setTabMedia(found->pid, found->tabID, media);
    return printed(QStringLiteral("1"));
}

ScriptResult mediaSeek(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    std::optional<ScriptedTabMedia> found = scriptedTabMedia(desktop, request);
    if (!found)
        return printed(QStringLiteral("0"));
    SimulatedTabMedia& media = found->media;
    const double length = media.duration > 0 ? media.duration : 9007199254740991.0;
    media.elapsed = std::clamp(request.parameters.value(QStringLiteral("seconds")).toDouble(), 0.0, length);
    desktop.setTabMedia(found->pid, found->tabID, media);
    return printed(QStringLiteral("1"));
}

// Adds the tab at a 0-based position, makes it active, brings its window and the browser forward
// and answers "<window>|<tab>|<position>".
QString insertTab(SimulatedDesktop& desktop, qint32 pid, const SimulatedBrowserWindow& browserWindow, SimulatedTab tab, int position)
{
    const quint32 number = browserWindow.window;
    const QString windowID = browserWindow.id;
    if (!desktop.addTab(number, std::move(tab), position, true))
        return QString();
    const auto* updated = desktop.browserWindowFor(number);
    const QString tabID = updated->tabs.at(updated->activeTabIndex - 1).id;
    const int at = updated->activeTabIndex;
    desktop.raiseWindow(number, false);
    desktop.activate(pid, ActivationOption::None);
    return QStringLiteral("%1|%2|%3").arg(windowID, tabID).arg(at);
}

SimulatedTab newTabFor(const QString& url)
{
    SimulatedTab tab;
    tab.url = url;
    tab.title = newTabTitle;
    return tab;
}

ScriptResult appendTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const auto* browserWindow = browserWindowWithID(desktop, *app, request.parameters.value(QStringLiteral("chromeWindowID")).toString());
    if (!browserWindow)
        return printed(QString());
    return printed(insertTab(desktop, app->info.pid, *browserWindow, newTabFor(request.parameters.value(QStringLiteral("url")).toString()),
                             int(browserWindow->tabs.size())));
}

// The tab's current position by its id, from 1; else the fallback clamped to the window, or 0
// without a fallback.
int tabPosition(const SimulatedBrowserWindow& browserWindow, const QString& tabID, std::optional<int> fallback)
{
    for (int i = 0; i < browserWindow.tabs.size(); ++i)
        if (browserWindow.tabs[i].id == tabID)
            return i + 1;
    if (!fallback)
        return 0;
    return std::clamp(*fallback, 1, int(browserWindow.tabs.size()));
}

ScriptResult newTabAfter(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const auto* browserWindow = browserWindowWithNumber(desktop, *app, request.parameters.value(QStringLiteral("windowNumber")).toLongLong());
    if (!browserWindow)
        return printed(QStringLiteral("window-not-found"));
    const int position = tabPosition(*browserWindow, request.parameters.value(QStringLiteral("chromeTabID")).toString(),
                                     request.parameters.value(QStringLiteral("tabIndex")).toInt());
    return printed(insertTab(desktop, app->info.pid, *browserWindow, newTabFor(QStringLiteral("chrome://newtab/")), position));
}

ScriptResult duplicateTabAfter(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const auto* browserWindow = browserWindowWithNumber(desktop, *app, request.parameters.value(QStringLiteral("windowNumber")).toLongLong());
    if (!browserWindow)
        return printed(QStringLiteral("window-not-found"));
    const int position = tabPosition(*browserWindow, request.parameters.value(QStringLiteral("chromeTabID")).toString(), std::nullopt);
    if (position == 0)
        return printed(QString());
    SimulatedTab copy = browserWindow->tabs.at(position - 1);
    copy.id.clear();
    copy.isLoading = false;
    copy.url = request.parameters.value(QStringLiteral("url")).toString();
    return printed(insertTab(desktop, app->info.pid, *browserWindow, std::move(copy), position));
}

ScriptResult openInIncognito(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("0"));
    const qint32 pid = app->info.pid;
    const QString url = request.parameters.value(QStringLiteral("url")).toString();
    for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
        if (browserWindow->mode != QLatin1String("incognito"))
            continue;
        const quint32 number = browserWindow->window;
        if (!desktop.addTab(number, newTabFor(url), -1, true))
            return printed(QStringLiteral("0"));
        desktop.raiseWindow(number, true);
        desktop.activate(pid, ActivationOption::None);
        return printed(QStringLiteral("1"));
    }
    SimulatedBrowserWindow window;
    window.mode = QStringLiteral("incognito");
    window.tabs = {newTabFor(url)};
    const auto number = desktop.openBrowserWindow(pid, std::move(window), QRectF());
    if (!number)
        return printed(QStringLiteral("0"));
    desktop.activate(pid, ActivationOption::None);
    return printed(QStringLiteral("1"));
}

ScriptResult frontWindowID(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const auto ordered = app ? windowsFrontToBack(desktop, *app) : QList<const SimulatedBrowserWindow*>();
    return printed(ordered.isEmpty() ? QString() : ordered.first()->id);
}

} // namespace simulated_chromium_media_scripts

void registerChromiumMediaScriptOperations(SimulatedScriptRunner& runner)
{
    using namespace simulated_chromium_media_scripts;
    runner.registerOperation(ScriptOperation::chromiumTabMedia, &tabMedia);
    runner.registerOperation(ScriptOperation::chromiumMediaPlaybackStates, &mediaPlaybackStates);
    runner.registerOperation(ScriptOperation::chromiumMediaCommand, &mediaCommand);
    runner.registerOperation(ScriptOperation::chromiumMediaSeek, &mediaSeek);
    runner.registerOperation(ScriptOperation::chromiumAppendTab, &appendTab);
    runner.registerOperation(ScriptOperation::chromiumNewTabAfter, &newTabAfter);
    runner.registerOperation(ScriptOperation::chromiumDuplicateTabAfter, &duplicateTabAfter);
    runner.registerOperation(ScriptOperation::chromiumOpenInIncognito, &openInIncognito);
    runner.registerOperation(ScriptOperation::chromiumFrontWindowID, &frontWindowID);
}

} // namespace quaymark::platform
