// What Chrome's pages report about their media, read by a page script run inside the tabs.

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace quaymark {

namespace chrome_tab_media_detail {

// Both media scripts start with the page script and the helpers it needs.
const QStringList& mediaScriptHead()
{
    static const QStringList lines{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("if (!chrome.running()) {"),
        QStringLiteral("  JSON.stringify([]);"),
        QStringLiteral("} else {"),
        QStringLiteral("  const clip = value => {"),
        QStringLiteral("    const text = value == null ? \"\" : String(value);"),
        QStringLiteral("    return text.length > 600 ? text.slice(0, 600) : text;"),
        QStringLiteral("  };"),
        QStringLiteral("  const text = value => value == null ? \"\" : String(value);"),
        QStringLiteral("  const mediaScript = `(() => {"),
        QStringLiteral("    const metadata = navigator.mediaSession && navigator.mediaSession.metadata;"),
        QStringLiteral("    const mediaElements = Array.from(document.querySelectorAll(\"audio,video\"));"),
        QStringLiteral("    const recentMedia = mediaElements.some(element => {"),
        QStringLiteral("      const currentTime = Number(element.currentTime) || 0;"),
        QStringLiteral("      const duration = Number(element.duration) || 0;"),
        QStringLiteral("      const readyState = Number(element.readyState) || 0;"),
        QStringLiteral("      return readyState > 0 && (currentTime > 0 || duration > 0);"),
        QStringLiteral("    });"),
        QStringLiteral("    const playingCount = mediaElements.filter(element =>"),
        QStringLiteral("      !element.paused &&"),
        QStringLiteral("      !element.ended &&"),
        QStringLiteral("      Number(element.readyState) > 0"),
        QStringLiteral("    ).length;"),
        QStringLiteral("    return JSON.stringify({"),
        QStringLiteral("      documentTitle: document.title || \"\","),
        QStringLiteral("      mediaTitle: metadata && metadata.title ? String(metadata.title) : \"\","),
        QStringLiteral("      mediaArtist: metadata && metadata.artist ? String(metadata.artist) : \"\","),
        QStringLiteral("      mediaAlbum: metadata && metadata.album ? String(metadata.album) : \"\","),
        QStringLiteral("      playingCount,"),
        QStringLiteral("      hasRecentMedia: recentMedia"),
        QStringLiteral("    });"),
        QStringLiteral("  })();`;"),
        QString(),
    };
    return lines;
}

bool saysSomething(const ChromeTabPageMediaInfo& media)
{
    return !media.documentTitle.isEmpty() || !media.mediaTitle.isEmpty() || !media.mediaArtist.isEmpty()
        || !media.mediaAlbum.isEmpty() || media.playingCount > 0 || media.hasRecentMedia;
}

std::optional<int> integerField(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<QString> textField(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

double timeOrUnknown(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : -1;
}

} // namespace chrome_tab_media_detail

QString ChromeTabsService::allTabsMediaScript()
{
    QStringList lines = chrome_tab_media_detail::mediaScriptHead();
    lines << QStringLiteral("  JSON.stringify(chrome.windows().map(window => ({")
          << QStringLiteral("    chromeWindowID: String(window.id()),") << QStringLiteral("    index: Number(window.index()),")
          << QStringLiteral("    activeTabIndex: Number(window.activeTabIndex()),")
          << QStringLiteral("    activeTitle: clip(window.activeTab().title()),") << QStringLiteral("    bounds: window.bounds(),")
          << QStringLiteral("    tabs: window.tabs().map((tab, index) => {") << QStringLiteral("      let media = null;")
          << QStringLiteral("      try {")
          << QStringLiteral("        media = JSON.parse(tab.execute({ javascript: mediaScript }) || \"{}\");")
          << QStringLiteral("      } catch (error) {") << QStringLiteral("        media = null;") << QStringLiteral("      }")
          << QStringLiteral("      return {") << QStringLiteral("        chromeTabID: String(tab.id()),")
          << QStringLiteral("        index: index + 1,") << QStringLiteral("        title: clip(tab.title()),")
          << QStringLiteral("        url: text(tab.url()),") << QStringLiteral("        media") << QStringLiteral("      };")
          << QStringLiteral("    })") << QStringLiteral("  })));") << QStringLiteral("}");
    return lines.join(QLatin1Char('\n'));
}

QString ChromeTabsService::activeTabMediaScript()
{
    QStringList lines = chrome_tab_media_detail::mediaScriptHead();
    lines << QStringLiteral("  JSON.stringify(chrome.windows().map(window => {")
          << QStringLiteral("    const activeIndex = Number(window.activeTabIndex());")
          << QStringLiteral("    const tab = window.tabs()[activeIndex - 1];") << QStringLiteral("    let media = null;")
          << QStringLiteral("    try {") << QStringLiteral("      media = JSON.parse(tab.execute({ javascript: mediaScript }) || \"{}\");")
          << QStringLiteral("    } catch (error) {") << QStringLiteral("      media = null;") << QStringLiteral("    }")
          << QStringLiteral("    return {") << QStringLiteral("      chromeWindowID: String(window.id()),")
          << QStringLiteral("      index: Number(window.index()),") << QStringLiteral("      activeTabIndex: activeIndex,")
          << QStringLiteral("      activeTitle: clip(window.activeTab().title()),") << QStringLiteral("      bounds: window.bounds(),")
          << QStringLiteral("      tabs: [{") << QStringLiteral("        chromeTabID: String(tab.id()),")
          << QStringLiteral("        index: activeIndex,") << QStringLiteral("        title: clip(tab.title()),")
          << QStringLiteral("        url: text(tab.url()),") << QStringLiteral("        media") << QStringLiteral("      }]")
          << QStringLiteral("    };") << QStringLiteral("  }));") << QStringLiteral("}");
    return lines.join(QLatin1Char('\n'));
}

QString ChromeTabsService::mediaPlaybackStateScript(const QList<std::pair<QString, QString>>& targets, const QString& browserName)
{
    QStringList pairs;
    pairs.reserve(targets.size());
    for (const auto& [windowID, tabID] : targets)
        pairs << QStringLiteral("[%1, %2]").arg(ScriptLiteral::javaScript(windowID), ScriptLiteral::javaScript(tabID));
    return QStringList{
        QStringLiteral("const chrome = Application(%1);").arg(ScriptLiteral::javaScript(browserName)),
        QStringLiteral("const result = {};"),
        QStringLiteral("if (chrome.running()) {"),
        QStringLiteral("  const stateScript = `(() => {"),
        QStringLiteral("    const media = Array.from(document.querySelectorAll(\"audio,video\"));"),
        QStringLiteral("    const usable = media.filter(element =>"),
        QStringLiteral("      Number(element.readyState) > 0 || Number(element.currentTime) > 0 || Number(element.duration) > 0"),
        QStringLiteral("    );"),
        QStringLiteral("    const playing = usable.filter(element =>"),
        QStringLiteral("      !element.paused && !element.ended && !element.muted && Number(element.volume) > 0"),
        QStringLiteral("    );"),
        QStringLiteral("    const session = navigator.mediaSession || null;"),
        QStringLiteral("    const hasPauseControl = Array.from(document.querySelectorAll(\"button,[role='button']\")).some(element => {"),
        QStringLiteral("      const name = String(element.getAttribute(\"aria-label\") || element.getAttribute(\"title\") || \"\")"),
        QStringLiteral("        .normalize(\"NFKC\").toLowerCase().trim();"),
        QStringLiteral("      const rect = element.getBoundingClientRect();"),
        QStringLiteral("      return rect.width > 0 && rect.height > 0 && [\"pause\", \"暂停\", \"暫停\"].includes(name);"),
        QStringLiteral("    });"),
        QStringLiteral("    const active = playing[0] || usable[0] || media[0] || null;"),
        QStringLiteral("    const onlyUnloaded = media.length > 0 && usable.length === 0;"),
        QStringLiteral("    return JSON.stringify({"),
        QStringLiteral("      isPlaying: playing.length > 0 ||"),
        QStringLiteral("        (!onlyUnloaded && ((session && session.playbackState === \"playing\") || hasPauseControl)),"),
        QStringLiteral("      elapsed: active ? (Number(active.currentTime) || 0) : -1,"),
        QStringLiteral("      duration: active ? (Number(active.duration) || 0) : -1"),
        QStringLiteral("    });"),
        QStringLiteral("  })();`;"),
        QStringLiteral("  for (const [windowID, tabID] of [%1]) {").arg(pairs.join(QStringLiteral(", "))),
        QStringLiteral("    try {"),
        QStringLiteral("      const tab = chrome.windows.byId(Number(windowID)).tabs.byId(Number(tabID));"),
        QStringLiteral("      result[windowID + \":\" + tabID] = JSON.parse(tab.execute({ javascript: stateScript }) || \"null\");"),
        QStringLiteral("    } catch (error) {}"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
        QStringLiteral("JSON.stringify(result);"),
    }
        .join(QLatin1Char('\n'));
}

std::optional<QList<ChromeTabsService::MediaScriptWindow>> ChromeTabsService::decodeMediaScriptWindows(const QString& output)
{
    using namespace chrome_tab_media_detail;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<MediaScriptWindow> windows;
    for (const QJsonValue& windowValue : document.array()) {
        if (!windowValue.isObject())
            return std::nullopt;
        const QJsonObject object = windowValue.toObject();
        const auto windowID = textField(object, "chromeWindowID");
        const auto index = integerField(object, "index");
        const auto activeTabIndex = integerField(object, "activeTabIndex");
        const QJsonValue tabs = object.value(QLatin1String("tabs"));
        if (!windowID || !index || !activeTabIndex || !textField(object, "activeTitle") || !tabs.isArray())
            return std::nullopt;
        MediaScriptWindow window{*windowID, *index, *activeTabIndex, textField(object, "mode").value_or(QString()), {}};
        for (const QJsonValue& tabValue : tabs.toArray()) {
            const QJsonObject tab = tabValue.toObject();
            const auto tabID = textField(tab, "chromeTabID");
            const auto tabIndex = integerField(tab, "index");
            const auto title = textField(tab, "title");
            const auto url = textField(tab, "url");
            if (!tabValue.isObject() || !tabID || !tabIndex || !title || !url)
                return std::nullopt;
            std::optional<ChromeTabPageMediaInfo> media;
            // A page that answered nothing gives an empty record: that tab only has no media.
            if (const QJsonValue value = tab.value(QLatin1String("media")); value.isObject())
                if (auto decoded = decodeJsonValue<ChromeTabPageMediaInfo>(value))
                    media = std::move(*decoded);
            window.tabs.append(MediaScriptTab{*tabID, *tabIndex, *title, *url, std::move(media)});
        }
        windows.append(std::move(window));
    }
    return windows;
}

QList<ChromeTabMediaInfo> ChromeTabsService::tabMediaInfo(const QList<MediaScriptWindow>& windows)
{
    using namespace chrome_tab_media_detail;
    QList<const MediaScriptWindow*> ordered;
    ordered.reserve(windows.size());
    for (const MediaScriptWindow& window : windows)
        ordered.append(&window);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->index < b->index; });
    QList<ChromeTabMediaInfo> result;
    for (const MediaScriptWindow* window : std::as_const(ordered)) {
        for (const MediaScriptTab& tab : window->tabs) {
            if (!tab.media || !saysSomething(*tab.media))
                continue;
            ChromeTabInfo info;
            info.id = window->chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
            info.chromeWindowID = window->chromeWindowID;
            info.chromeTabID = tab.chromeTabID;
            info.index = tab.index;
            info.title = ChromeTabsService::displayTitle(tab.title, tab.url);
            info.url = tab.url;
            info.isIncognito = window->mode == QLatin1String("incognito");
            info.isActive = tab.index == window->activeTabIndex;
            result.append(ChromeTabMediaInfo{std::move(info), *tab.media});
        }
    }
    return result;
}

QList<ChromeTabMediaInfo> ChromeTabsService::tabMediaSnapshots() const
{
    const auto output = runOsascript(platform::ScriptLanguage::JavaScript, allTabsMediaScript(), platform::ScriptOperation::chromiumTabMedia,
                                     {{QStringLiteral("activeOnly"), false}}, allTabsMediaTimeout);
    const auto windows = output ? decodeMediaScriptWindows(*output) : std::nullopt;
    return windows ? tabMediaInfo(*windows) : QList<ChromeTabMediaInfo>();
}

QList<ChromeTabMediaInfo> ChromeTabsService::activeTabMediaSnapshots() const
{
    const auto output = runOsascript(platform::ScriptLanguage::JavaScript, activeTabMediaScript(), platform::ScriptOperation::chromiumTabMedia,
                                     {{QStringLiteral("activeOnly"), true}}, activeTabMediaTimeout);
    const auto windows = output ? decodeMediaScriptWindows(*output) : std::nullopt;
    return windows ? tabMediaInfo(*windows) : QList<ChromeTabMediaInfo>();
}

QHash<QString, ChromeTabsService::MediaPlaybackState> ChromeTabsService::parsePlaybackStates(const QString& output)
{
    using namespace chrome_tab_media_detail;
    QHash<QString, MediaPlaybackState> states;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return states;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonObject state = it.value().toObject();
        const QJsonValue playing = state.value(QLatin1String("isPlaying"));
        if (!it.value().isObject() || !playing.isBool())
            continue;
        states.insert(it.key(), MediaPlaybackState{playing.toBool(), timeOrUnknown(state, "elapsed"), timeOrUnknown(state, "duration")});
    }
    return states;
}

QHash<QString, ChromeTabsService::MediaPlaybackState>
ChromeTabsService::mediaPlaybackStates(const QList<std::pair<QString, QString>>& targets, const QString& browserName) const
{
    if (targets.isEmpty())
        return {};
    QVariantList pairs;
    for (const auto& [windowID, tabID] : targets)
        pairs.append(QVariant(QStringList{windowID, tabID}));
    const auto output = runOsascript(platform::ScriptLanguage::JavaScript, mediaPlaybackStateScript(targets, browserName),
                                     platform::ScriptOperation::chromiumMediaPlaybackStates, {{QStringLiteral("targets"), pairs}},
                                     playbackStateTimeout, BrowserCapabilityCatalog::bundleIdentifierForBrowserName(browserName).value_or(QString()));
    return output ? parsePlaybackStates(*output) : QHash<QString, MediaPlaybackState>();
}

} // namespace quaymark
