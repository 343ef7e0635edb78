#include "Services/NowPlaying/ChromeTabPlayerControl.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include <QStringList>

#include <cmath>

namespace quaymark::ChromeTabPlayerControl {

namespace {

// The page's side of a command: the media element first, then a progress slider (10 s steps),
// then a labelled page button. Answers "1" when something took the command.
const QString& pageCommandFunction()
{
    static const QString text = QStringList{
        QStringLiteral("function pageCommand(commandName) {"),
        QStringLiteral("  try {"),
        QStringLiteral("    const media = Array.from(document.querySelectorAll(\"audio,video\"));"),
        QStringLiteral("    const usable = media.filter(e => Number(e.readyState) > 0 || Number(e.currentTime) > 0 || Number(e.duration) > 0);"),
        QStringLiteral("    const playing = usable.filter(e => !e.paused && !e.ended && Number(e.readyState) > 0);"),
        QStringLiteral("    const target = playing[0] || usable[0] || media[0] || null;"),
        QStringLiteral("    const lengthOf = e => { const d = Number(e.duration); return (!d || isNaN(d)) ? Number.MAX_SAFE_INTEGER : d; };"),
        QStringLiteral("    if (target && commandName === \"toggle\") {"),
        QStringLiteral("      if (target.paused || target.ended) { const p = target.play(); if (p && p.catch) p.catch(() => {}); }"),
        QStringLiteral("      else target.pause();"),
        QStringLiteral("      return \"1\";"),
        QStringLiteral("    }"),
        QStringLiteral("    if (target && (commandName === \"forward\" || commandName === \"backward\")) {"),
        QStringLiteral("      const now = Number(target.currentTime) || 0;"),
        QStringLiteral("      target.currentTime = commandName === \"forward\" ? Math.min(lengthOf(target), now + 10) : Math.max(0, now - 10);"),
        QStringLiteral("      return \"1\";"),
        QStringLiteral("    }"),
        QStringLiteral("    const clean = v => String(v || \"\").normalize(\"NFKC\").toLowerCase().trim();"),
        QStringLiteral("    const nameOf = e => clean(e.getAttribute(\"aria-label\") || e.getAttribute(\"title\"));"),
        QStringLiteral("    const visible = e => { const r = e.getBoundingClientRect(); const s = getComputedStyle(e);"),
        QStringLiteral("      return r.width > 0 && r.height > 0 && s.display !== \"none\" && s.visibility !== \"hidden\" && !e.disabled; };"),
        QStringLiteral("    if (commandName === \"forward\" || commandName === \"backward\") {"),
        QStringLiteral("      const maxOf = e => Number(e.getAttribute(\"max\") || e.getAttribute(\"aria-valuemax\")) || 0;"),
        QStringLiteral("      const slider = Array.from(document.querySelectorAll(\"input[type='range'],[role='slider'][aria-valuenow]\")).find(e => {"),
        QStringLiteral("        if (!visible(e) || !(maxOf(e) > 30)) return false;"),
        QStringLiteral("        const label = clean(e.getAttribute(\"aria-label\") || e.getAttribute(\"aria-valuetext\"));"),
        QStringLiteral("        return /\\d[^\\/]*\\/[^\\/]*\\d/.test(label) ||"),
        QStringLiteral("          [\"progress\", \"seek\", \"playback\", \"time\", \"进度\", \"進度\"].some(w => label.includes(w));"),
        QStringLiteral("      });"),
        QStringLiteral("      if (slider) {"),
        QStringLiteral("        const max = maxOf(slider);"),
        QStringLiteral("        const isInput = slider instanceof HTMLInputElement;"),
        QStringLiteral("        const current = Number(isInput ? slider.value : slider.getAttribute(\"aria-valuenow\")) || 0;"),
        QStringLiteral("        const scale = max > 86400 ? 1000 : 1;"),
        QStringLiteral("        const next = Math.min(max, Math.max(0, current + (commandName === \"forward\" ? 10 : -10) * scale));"),
        QStringLiteral("        if (isInput) Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, \"value\").set.call(slider, String(next));"),
        QStringLiteral("        else slider.setAttribute(\"aria-valuenow\", String(next));"),
        QStringLiteral("        slider.dispatchEvent(new Event(\"input\", { bubbles: true }));"),
        QStringLiteral("        slider.dispatchEvent(new Event(\"change\", { bubbles: true }));"),
        QStringLiteral("        return \"1\";"),
        QStringLiteral("      }"),
        QStringLiteral("    }"),
        QStringLiteral("    const names = {"),
        QStringLiteral("      toggle: [\"pause\", \"暂停\", \"暫停\", \"play\", \"播放\"],"),
        QStringLiteral("      next: [\"next\", \"next track\", \"下一首\", \"下一曲\", \"下一个\", \"下一個\"],"),
        QStringLiteral("      previous: [\"previous\", \"previous track\", \"上一首\", \"上一曲\", \"上一个\", \"上一個\"],"),
        QStringLiteral("      forward: [\"forward 10 seconds\", \"skip forward 10 seconds\", \"前进 10 秒\", \"快进 10 秒\", \"前進 10 秒\", \"快轉 10 秒\"],"),
        QStringLiteral("      backward: [\"back 10 seconds\", \"skip back 10 seconds\", \"后退 10 秒\", \"倒退 10 秒\", \"後退 10 秒\"]"),
        QStringLiteral("    }[commandName] || [];"),
        QStringLiteral("    const buttons = Array.from(document.querySelectorAll(\"button,[role='button']\")).filter(visible);"),
        QStringLiteral("    const button = buttons.find(e => names.includes(nameOf(e))) || buttons.find(e => {"),
        QStringLiteral("      const n = nameOf(e);"),
        QStringLiteral("      return names.some(w => n.startsWith(w + \" \") || n.startsWith(w + \"(\") || n.startsWith(w + \"（\"));"),
        QStringLiteral("    });"),
        QStringLiteral("    if (!button) return \"0\";"),
        QStringLiteral("    button.click();"),
        QStringLiteral("    return \"1\";"),
        QStringLiteral("  } catch (error) { return \"0\"; }"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
    return text;
}

// "1" when the page has media elements and none has loaded anything yet (a background tab that
// was never shown).
const QString& unloadedProbeFunction()
{
    static const QString text = QStringList{
        QStringLiteral("function unloadedProbe() {"),
        QStringLiteral("  const media = Array.from(document.querySelectorAll(\"audio,video\"));"),
        QStringLiteral("  return media.length > 0 && media.every(e => Number(e.readyState) === 0 && !(Number(e.currentTime) > 0)) ? \"1\" : \"0\";"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
    return text;
}

const QString& pageSeekFunction()
{
    static const QString text = QStringList{
        QStringLiteral("function pageSeek(targetSeconds) {"),
        QStringLiteral("  try {"),
        QStringLiteral("    const media = Array.from(document.querySelectorAll(\"audio,video\"));"),
        QStringLiteral("    const usable = media.filter(e => Number(e.readyState) > 0 || Number(e.currentTime) > 0 || Number(e.duration) > 0);"),
        QStringLiteral("    const playing = usable.filter(e => !e.paused && !e.ended && Number(e.readyState) > 0);"),
        QStringLiteral("    const target = playing[0] || usable[0] || media[0] || null;"),
        QStringLiteral("    if (target) {"),
        QStringLiteral("      const d = Number(target.duration);"),
        QStringLiteral("      const length = (!d || isNaN(d)) ? Number.MAX_SAFE_INTEGER : d;"),
        QStringLiteral("      target.currentTime = Math.min(length, Math.max(0, targetSeconds));"),
        QStringLiteral("      return \"1\";"),
        QStringLiteral("    }"),
        QStringLiteral("    const clean = v => String(v || \"\").normalize(\"NFKC\").toLowerCase().trim();"),
        QStringLiteral("    const visible = e => { const r = e.getBoundingClientRect(); const s = getComputedStyle(e);"),
        QStringLiteral("      return r.width > 0 && r.height > 0 && s.display !== \"none\" && s.visibility !== \"hidden\"; };"),
        QStringLiteral("    const maxOf = e => Number(e.getAttribute(\"max\") || e.getAttribute(\"aria-valuemax\")) || 0;"),
        QStringLiteral("    const slider = Array.from(document.querySelectorAll(\"input[type='range'],[role='slider'][aria-valuenow]\")).find(e => {"),
        QStringLiteral("      if (!visible(e) || !(maxOf(e) > 30)) return false;"),
        QStringLiteral("      const label = clean(e.getAttribute(\"aria-label\") || e.getAttribute(\"aria-valuetext\"));"),
        QStringLiteral("      return /\\d[^\\/]*\\/[^\\/]*\\d/.test(label) ||"),
        QStringLiteral("        [\"progress\", \"seek\", \"playback\", \"time\", \"进度\", \"進度\"].some(w => label.includes(w));"),
        QStringLiteral("    });"),
        QStringLiteral("    if (!slider) return \"0\";"),
        QStringLiteral("    const max = maxOf(slider);"),
        QStringLiteral("    const scale = max > 86400 ? 1000 : 1;"),
        QStringLiteral("    const next = Math.min(max, Math.max(0, targetSeconds * scale));"),
        QStringLiteral("    if (slider instanceof HTMLInputElement) Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, \"value\").set.call(slider, String(next));"),
        QStringLiteral("    else slider.setAttribute(\"aria-valuenow\", String(next));"),
        QStringLiteral("    slider.dispatchEvent(new Event(\"input\", { bubbles: true }));"),
        QStringLiteral("    slider.dispatchEvent(new Event(\"change\", { bubbles: true }));"),
        QStringLiteral("    return \"1\";"),
        QStringLiteral("  } catch (error) { return \"0\"; }"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
    return text;
}

// The constants every player script starts with.
QStringList scriptHead(const QString& browserName, const QString& windowID, const QString& tabID)
{
    return {
        QStringLiteral("const chrome = Application(%1);").arg(ScriptLiteral::javaScript(browserName)),
        QStringLiteral("const targetWindowID = %1;").arg(ScriptLiteral::javaScript(windowID)),
        QStringLiteral("const targetTabID = %1;").arg(ScriptLiteral::javaScript(tabID)),
    };
}

// The tab is addressed directly by its ids: walking the tabs of a large window takes longer than
// the time-out.
QStringList tabLookup()
{
    return {
        QStringLiteral("  if (!chrome.running()) return \"0\";"),
        QStringLiteral("  let targetWindow = null;"),
        QStringLiteral("  let tab = null;"),
        QStringLiteral("  try {"),
        QStringLiteral("    targetWindow = chrome.windows.byId(Number(targetWindowID));"),
        QStringLiteral("    tab = targetWindow.tabs.byId(Number(targetTabID));"),
        QStringLiteral("    tab.id();"),
        QStringLiteral("  } catch (error) { return \"0\"; }"),
    };
}

QString secondsLiteral(double seconds)
{
    const double value = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    return QString::number(value, 'f', 3);
}

} // namespace

std::optional<QString> commandName(MediaCommand command)
{
    switch (command) {
    case MediaCommand::togglePlayPause:
        return QStringLiteral("toggle");
    case MediaCommand::nextTrack:
        return QStringLiteral("next");
    case MediaCommand::previousTrack:
        return QStringLiteral("previous");
    case MediaCommand::skipForward:
        return QStringLiteral("forward");
    case MediaCommand::skipBackward:
        return QStringLiteral("backward");
    case MediaCommand::cyclePlaybackMode:
        return std::nullopt;
    }
    return std::nullopt;
}

QString commandScript(const QString& browserName, const QString& windowID, const QString& tabID, const QString& commandName)
{
    QStringList lines = scriptHead(browserName, windowID, tabID);
    lines << QStringLiteral("const commandName = %1;").arg(ScriptLiteral::javaScript(commandName));
    lines << pageCommandFunction() << unloadedProbeFunction();
    lines << QStringLiteral("(() => {");
    lines << tabLookup();
    lines << QStringList{
        QStringLiteral("  let restoreIndex = null;"),
        QStringLiteral("  if (commandName === \"toggle\") {"),
        QStringLiteral("    try {"),
        QStringLiteral("      const probe = \"(\" + unloadedProbe.toString() + \")()\";"),
        QStringLiteral("      if (String(tab.execute({ javascript: probe })) === \"1\") {"),
        QStringLiteral("        const position = targetWindow.tabs.id().findIndex(id => String(id) === String(targetTabID)) + 1;"),
        QStringLiteral("        const active = targetWindow.activeTabIndex();"),
        QStringLiteral("        if (position > 0 && position !== active) {"),
        QStringLiteral("          targetWindow.activeTabIndex = position;"),
        QStringLiteral("          restoreIndex = active;"),
        QStringLiteral("          for (let i = 0; i < 20 && String(tab.execute({ javascript: probe })) === \"1\"; ++i) delay(0.1);"),
        QStringLiteral("        }"),
        QStringLiteral("      }"),
        QStringLiteral("    } catch (error) {}"),
        QStringLiteral("  }"),
        QStringLiteral("  let answer = \"0\";"),
        QStringLiteral("  try {"),
        QStringLiteral("    answer = String(tab.execute({ javascript: \"(\" + pageCommand.toString() + \")(\" + JSON.stringify(commandName) + \")\" }) || \"0\");"),
        QStringLiteral("  } catch (error) { answer = \"0\"; }"),
        QStringLiteral("  if (restoreIndex !== null) {"),
        QStringLiteral("    try { targetWindow.activeTabIndex = restoreIndex; } catch (error) {}"),
        QStringLiteral("  }"),
        QStringLiteral("  return answer;"),
        QStringLiteral("})();"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString seekScript(const QString& browserName, const QString& windowID, const QString& tabID, double seconds)
{
    QStringList lines = scriptHead(browserName, windowID, tabID);
    lines << QStringLiteral("const targetSeconds = %1;").arg(secondsLiteral(seconds));
    lines << pageSeekFunction();
    lines << QStringLiteral("(() => {");
    lines << tabLookup();
    lines << QStringList{
        QStringLiteral("  try {"),
        QStringLiteral("    return String(tab.execute({ javascript: \"(\" + pageSeek.toString() + \")(\" + String(targetSeconds) + \")\" }) || \"0\");"),
        QStringLiteral("  } catch (error) { return \"0\"; }"),
        QStringLiteral("})();"),
    };
    return lines.join(QLatin1Char('\n'));
}

bool canScriptWithoutPrompt(const platform::Permissions& permissions, const QString& browserName)
{
    const std::optional<QString> bundle = BrowserJavaScriptAccessStore::bundleIdentifier(browserName);
    return bundle && permissions.automationStatus(*bundle) == platform::PermissionStatus::Allowed;
}

namespace {

bool runPlayerScript(const ChromeTabsService& service, const QString& browserName, const QString& script,
                     const QString& operation, const QVariantMap& parameters, Duration timeout)
{
    const std::optional<QString> bundle = BrowserJavaScriptAccessStore::bundleIdentifier(browserName);
    const std::optional<QString> output = service.runOsascript(platform::ScriptLanguage::JavaScript, script, operation,
                                                               parameters, timeout, bundle.value_or(QString()));
    return output && output->trimmed() == QLatin1String("1");
}

} // namespace

bool sendCommand(const ChromeTabsService& service, const platform::Permissions& permissions, const QString& browserName,
                 const QString& windowID, const QString& tabID, MediaCommand command)
{
    const std::optional<QString> name = commandName(command);
    if (!name || !canScriptWithoutPrompt(permissions, browserName))
        return false;
    return runPlayerScript(service, browserName, commandScript(browserName, windowID, tabID, *name),
                           platform::ScriptOperation::chromiumMediaCommand,
                           {{QStringLiteral("chromeWindowID"), windowID},
                            {QStringLiteral("chromeTabID"), tabID},
                            {QStringLiteral("command"), *name}},
                           commandTimeout);
}

bool seek(const ChromeTabsService& service, const platform::Permissions& permissions, const QString& browserName,
          const QString& windowID, const QString& tabID, double seconds)
{
    if (!canScriptWithoutPrompt(permissions, browserName))
        return false;
    const double target = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    return runPlayerScript(service, browserName, seekScript(browserName, windowID, tabID, target),
                           platform::ScriptOperation::chromiumMediaSeek,
                           {{QStringLiteral("chromeWindowID"), windowID},
                            {QStringLiteral("chromeTabID"), tabID},
                            {QStringLiteral("seconds"), target}},
                           seekTimeout);
}

} // namespace quaymark::ChromeTabPlayerControl
