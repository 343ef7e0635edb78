#include "Services/NowPlaying/ChromePlaybackScripts.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Services/NowPlaying/ChromePlaybackCandidate.hpp"

namespace quaymark::ChromePlaybackScripts {

namespace chrome_playback_scripts_detail {

const QString listingBody = QStringLiteral(R"JS(;
const chrome = Application(browserName);
function listCandidates() {
  if (!chrome.running()) return [];
  const text = (value) => (value === null || value === undefined) ? "" : String(value);
  const normalize = (value) => text(value).normalize("NFKC").toLowerCase()
    .replace(/[\u201C\u201D"']/g, "").replace(/\s+/g, " ").trim();
  const mediaURLFragments = [
    "youtube.", "youtu.be/", "spotify.", "bilibili.", "soundcloud.", "vimeo.", "twitch.",
    "music.youtube.", "music.apple.", "music.163.com", "y.qq.com",
    "ximalaya.", "douyin.", "kuaishou.", "tiktok."
  ];
  const mediaTitleFragments = [
    "youtube", "spotify", "bilibili", "soundcloud", "podcast", "music", "video",
    "直播", "视频", "音乐", "播客"
  ];
  const isMediaCandidate = (address, title) => {
    const url = text(address).toLowerCase();
    const name = normalize(title);
    if (/\.(mp4|m4v|webm|mov|mp3|m4a|aac|flac|wav)(\?|#|$)/i.test(url)) return true;
    if (mediaURLFragments.some((fragment) => url.includes(fragment))) return true;
    return mediaTitleFragments.some((fragment) => name.includes(fragment));
  };
  const candidates = [];
  const windows = chrome.windows().slice().sort((left, right) => Number(left.index()) - Number(right.index()));
  for (const window of windows) {
    let mode = "normal";
    try { mode = text(window.mode()); } catch (error) {}
    if (mode === "incognito") continue;
    const activeIndex = Number(window.activeTabIndex());
    const tabs = window.tabs;
    const ids = tabs.id();
    const titles = tabs.title();
    const urls = tabs.url();
    for (let i = 0; i < ids.length; i++) {
      const isActive = i + 1 === activeIndex;
      const isMedia = isMediaCandidate(urls[i], titles[i]);
      if (!isActive && !isMedia) continue;
      candidates.push({
        windowID: text(window.id()),
        tabID: text(ids[i]),
        tabIndex: i + 1,
        priority: isMedia && isActive ? 0 : (isMedia ? 1 : 2)
      });
    }
  }
  return candidates;
}
JSON.stringify(listCandidates());)JS");

const QString readingBody = QStringLiteral(R"JS(;
const chrome = Application(browserName);
function readTab() {
  if (!chrome.running()) return null;
  const text = (value) => (value === null || value === undefined) ? "" : String(value);
  const number = (value) => (typeof value === "number" && isFinite(value)) ? value : 0;
  const window = chrome.windows().find((candidate) => text(candidate.id()) === targetWindowID);
  if (!window) return null;
  let mode = "normal";
  try { mode = text(window.mode()); } catch (error) {}
  if (mode === "incognito") return null;
  let tab = null;
  const tabs = window.tabs();
  if (cachedTabIndex >= 1 && cachedTabIndex <= tabs.length && text(tabs[cachedTabIndex - 1].id()) === targetTabID) {
    tab = tabs[cachedTabIndex - 1];
  } else {
    tab = tabs.find((candidate) => text(candidate.id()) === targetTabID) || null;
  }
  if (!tab) return null;
  let answer;
  try {
    const raw = text(tab.execute({ javascript: mediaScript }));
    answer = JSON.parse(raw === "" ? "{}" : raw);
  } catch (error) {
    const message = text(error && error.message ? error.message : error);
    if (message.includes("JavaScript") && (message.includes("AppleScript") || message.includes("Apple"))) return "javascript-disabled";
    return null;
  }
  if (answer === null || typeof answer !== "object") return null;
  const playingCount = number(answer.playingCount);
  const silentPlayingCount = number(answer.silentPlayingCount);
  const duration = number(answer.duration);
  const elapsed = number(answer.elapsed);
  const playbackState = text(answer.playbackState);
  const hasMediaMetadata = answer.hasMediaMetadata === true;
  const hasPauseControl = answer.hasPauseControl === true;
  const isPlaying = playingCount > 0 || (answer.hasOnlyUnloadedMedia === false && (playbackState === "playing" || hasPauseControl));
  const onlySilentPlayback = playingCount === 0 && silentPlayingCount > 0;
  const onlyMutedMedia = playingCount === 0 && number(answer.playableMediaCount) > 0 && number(answer.audibleMediaCount) === 0;
  const nothing = !isPlaying && !hasMediaMetadata && duration <= 0 && elapsed <= 0;
  if (onlySilentPlayback || onlyMutedMedia || nothing) return null;
  const subtitle = [text(answer.mediaArtist), text(answer.mediaAlbum)].filter((part) => part !== "").join(" \u00B7 ");
  const url = text(tab.url());
  const documentTitle = text(answer.documentTitle);
  const tabTitle = text(tab.title());
  const title = url.toLowerCase().includes("youtube.")
    ? (documentTitle || tabTitle)
    : (text(answer.mediaTitle) || documentTitle || tabTitle);
  const artworkURL = text(answer.artworkURL);
  return {
    title: title.slice(0, 600),
    subtitle: subtitle.slice(0, 600),
    url: url,
    artworkURL: artworkURL === "" ? null : artworkURL,
    duration: duration,
    elapsed: elapsed,
    isPlaying: isPlaying
  };
}
JSON.stringify(readTab());)JS");

} // namespace chrome_playback_scripts_detail

using namespace chrome_playback_scripts_detail;

const QString& mediaScript()
{
    static const QString script = QStringLiteral(R"JS((() => {
  const text = (value) => (value === null || value === undefined) ? "" : String(value);
  const numberOrZero = (value) => { const n = Number(value); return isFinite(n) ? n : 0; };
  const session = navigator.mediaSession || null;
  const metadata = session ? session.metadata : null;
  const mediaElements = Array.from(document.querySelectorAll("audio,video"));
  const canBeHeard = (element) => !element.muted && element.volume > 0;
  const playableMedia = mediaElements.filter((element) => element.readyState > 0 || element.currentTime > 0 || element.duration > 0);
  const running = playableMedia.filter((element) => !element.paused && !element.ended);
  const playingMedia = running.filter(canBeHeard);
  const controlName = (element) => text(element.getAttribute("aria-label") || element.getAttribute("title") || "").normalize("NFKC").toLowerCase().trim();
  const isVisible = (element) => {
    const rect = element.getBoundingClientRect();
    const style = window.getComputedStyle(element);
    return rect.width > 0 && rect.height > 0 && style.display !== "none" && style.visibility !== "hidden";
  };
  const pauseNames = ["pause", "暂停", "暫停"];
  const hasPauseControl = Array.from(document.querySelectorAll("button,[role='button']"))
    .some((element) => isVisible(element) && pauseNames.includes(controlName(element)));
  const progressControl = Array.from(document.querySelectorAll("input[type='range'],[role='slider'][aria-valuenow]")).find((element) => {
    if (!isVisible(element)) return false;
    const maximum = numberOrZero(element.max || element.getAttribute("aria-valuemax"));
    if (maximum <= 30) return false;
    const name = text(element.getAttribute("aria-label") || element.getAttribute("aria-valuetext") || "").normalize("NFKC").toLowerCase();
    return /\d[^/]*\/[^/]*\d/.test(name) || /progress|seek|playback|time|进度|進度/.test(name);
  }) || null;
  const progressMaximum = progressControl ? numberOrZero(progressControl.max || progressControl.getAttribute("aria-valuemax")) : 0;
  const progressValue = progressControl ? numberOrZero(progressControl.value || progressControl.getAttribute("aria-valuenow")) : 0;
  const progressScale = progressMaximum > 86400 ? 1000 : 1;
  const activeMedia = playingMedia[0] || playableMedia[0] || mediaElements[0] || null;
  let artwork = null;
  let artworkWidth = -1;
  for (const entry of (metadata && metadata.artwork) ? Array.from(metadata.artwork) : []) {
    const width = parseInt(text(entry.sizes).split("x")[0], 10);
    const value = isNaN(width) ? 0 : width;
    if (value > artworkWidth) { artwork = entry; artworkWidth = value; }
  }
  const finite = (value) => (typeof value === "number" && isFinite(value)) ? value : 0;
  return JSON.stringify({
    documentTitle: text(document.title),
    mediaTitle: metadata ? text(metadata.title) : "",
    mediaArtist: metadata ? text(metadata.artist) : "",
    mediaAlbum: metadata ? text(metadata.album) : "",
    playbackState: session ? text(session.playbackState) : "",
    hasMediaMetadata: !!(metadata && (metadata.title || metadata.artist || metadata.album)),
    playingCount: playingMedia.length,
    silentPlayingCount: running.filter((element) => !canBeHeard(element)).length,
    audibleMediaCount: playableMedia.filter(canBeHeard).length,
    playableMediaCount: playableMedia.length,
    hasPauseControl: hasPauseControl,
    hasOnlyUnloadedMedia: mediaElements.length > 0 && playableMedia.length === 0,
    artworkURL: (artwork && text(artwork.src)) || (activeMedia && text(activeMedia.poster)) || "",
    duration: mediaElements.length > 0 ? (activeMedia ? finite(activeMedia.duration) : 0) : progressMaximum / progressScale,
    elapsed: mediaElements.length > 0 ? (activeMedia ? finite(activeMedia.currentTime) : 0) : progressValue / progressScale
  });
})())JS");
    return script;
}

QString candidateListing(const QString& browserName)
{
    return QStringLiteral("const browserName = ") + ScriptLiteral::javaScript(browserName) + listingBody;
}

QString tabReading(const ChromePlaybackCandidate& candidate)
{
    return QStringLiteral("const browserName = ") + ScriptLiteral::javaScript(candidate.browserName)
        + QStringLiteral(";\nconst targetWindowID = ") + ScriptLiteral::javaScript(candidate.windowID)
        + QStringLiteral(";\nconst targetTabID = ") + ScriptLiteral::javaScript(candidate.tabID)
        + QStringLiteral(";\nconst cachedTabIndex = ") + QString::number(candidate.tabIndex)
        + QStringLiteral(";\nconst mediaScript = ") + ScriptLiteral::javaScript(mediaScript()) + readingBody;
}

} // namespace quaymark::ChromePlaybackScripts
