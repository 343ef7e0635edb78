#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Diagnostics/DiagnosticLogRedactor.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Processes/MissingInterpreterScriptRunner.hpp"
#include "Services/Browsers/Chromium/ChromeWindowMatchingPolicy.hpp"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <mutex>

namespace quaymark {

struct ChromeTabsService::DecodedInventory {
    std::mutex lock;
    QString answer;
    std::optional<QList<ChromeScriptWindow>> windows;
};

ChromeTabsService::ChromeTabsService(std::shared_ptr<platform::ScriptRunner> runner)
    : m_runner(std::move(runner)), m_lastInventory(std::make_shared<DecodedInventory>())
{
}

std::optional<QString> ChromeTabsService::runOsascript(platform::ScriptLanguage language, const QString& script,
                                                       const QString& operation, const QVariantMap& parameters,
                                                       std::optional<Duration> timeout,
                                                       const QString& targetBundleIdentifier) const
{
    if (!m_runner)
        return std::nullopt;
    platform::ScriptRequest request{targetBundleIdentifier, language, script, operation, parameters,
                                    timeout.value_or(defaultScriptTimeout)};
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    if (!result) {
        // A time-out ends quietly; an interpreter's error is logged with its text, addresses
        // removed, at most 300 characters.
        if (result.error().kind == platform::ScriptErrorKind::TimedOut)
            return std::nullopt;
        // No interpreter: the same words every time, said once.
        if (result.error().kind == platform::ScriptErrorKind::InterpreterMissing) {
            if (!m_reportedMissingInterpreter.exchange(true))
                QuaymarkDiagnostics::info(QStringLiteral("Chrome tabs: %1").arg(result.error().message));
            return std::nullopt;
        }
        const QString errorText =
            DiagnosticLogRedactor::redact(result.error().message, QuaymarkDiagnostics::homeDirectory()).left(300);
        QuaymarkDiagnostics::error(
            QStringLiteral("Chrome osascript failed status=%1 error=%2").arg(result.error().status).arg(errorText));
        return std::nullopt;
    }
    QString output = *result;
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

bool ChromeTabsService::runsScripts() const
{
    return m_runner && !platform::MissingInterpreterScriptRunner::isMissing(m_runner.get());
}

bool ChromeTabsService::isValidWindowID(const QString& chromeWindowID)
{
    if (chromeWindowID.isEmpty())
        return false;
    qsizetype digitsFrom = 0;
    if (chromeWindowID.front() == QLatin1Char('+') || chromeWindowID.front() == QLatin1Char('-'))
        digitsFrom = 1;
    if (digitsFrom == chromeWindowID.size())
        return false;
    for (qsizetype i = digitsFrom; i < chromeWindowID.size(); ++i)
        if (chromeWindowID.at(i) < QLatin1Char('0') || chromeWindowID.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    chromeWindowID.toLongLong(&ok, 10);
    return ok;
}

bool ChromeTabsService::answeredSuccess(const std::optional<QString>& answer)
{
    return answer && answer->trimmed() == QStringLiteral("1");
}

QString ChromeTabsService::jxaActionScript(const QString& body)
{
    static const QStringList head = {
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("const findWindow = windowID => {"),
        QStringLiteral("  const matches = chrome.windows().filter(window => String(window.id()) === windowID);"),
        QStringLiteral("  return matches.length === 1 ? matches[0] : null;"),
        QStringLiteral("};"),
        QStringLiteral("const tabIndexForID = (targetWindow, tabID) =>"),
        QStringLiteral("  targetWindow.tabs.id().map(String).indexOf(tabID) + 1;"),
        QStringLiteral("(() => {"),
        QStringLiteral("  try {"),
    };
    static const QStringList tail = {
        QStringLiteral("  } catch (error) {"),
        QStringLiteral("    return \"0\";"),
        QStringLiteral("  }"),
        QStringLiteral("})();"),
    };
    QStringList lines = head;
    if (!body.isEmpty())
        lines << body;
    lines << tail;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ChromeTabsService::runJXAAction(const QString& body, const QString& operation,
                                                       const QVariantMap& parameters, std::optional<Duration> timeout) const
{
    const auto answer = runOsascript(platform::ScriptLanguage::JavaScript, jxaActionScript(body), operation, parameters, timeout);
    if (!answer)
        return std::nullopt;
    return answer->trimmed();
}

// --- Inventory ---

const QString& ChromeTabsService::snapshotScript()
{
    static const QString script = QStringList{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("if (!chrome.running()) {"),
        QStringLiteral("  JSON.stringify([]);"),
        QStringLiteral("} else {"),
        QStringLiteral("  const clip = value => {"),
        QStringLiteral("    const text = value == null ? \"\" : String(value);"),
        QStringLiteral("    return text.length > 300 ? text.slice(0, 300) : text;"),
        QStringLiteral("  };"),
        QStringLiteral("  const text = value => value == null ? \"\" : String(value);"),
        QString(),
        QStringLiteral("  JSON.stringify(chrome.windows().map(window => {"),
        QStringLiteral("    const tabs = window.tabs;"),
        QStringLiteral("    const tabIDs = tabs.id();"),
        QStringLiteral("    const tabTitles = tabs.title();"),
        QStringLiteral("    const tabURLs = tabs.url();"),
        QStringLiteral("    const tabLoading = tabs.loading();"),
        QStringLiteral("    return {"),
        QStringLiteral("      chromeWindowID: String(window.id()),"),
        QStringLiteral("      index: Number(window.index()),"),
        QStringLiteral("      activeTabIndex: Number(window.activeTabIndex()),"),
        QStringLiteral("      activeTitle: clip(window.activeTab().title()),"),
        QStringLiteral("      mode: text(window.mode()),"),
        QStringLiteral("      bounds: window.bounds(),"),
        QStringLiteral("      tabs: tabIDs.map((tabID, index) => ({"),
        QStringLiteral("        chromeTabID: String(tabID),"),
        QStringLiteral("        index: index + 1,"),
        QStringLiteral("        title: clip(tabTitles[index]),"),
        QStringLiteral("        url: text(tabURLs[index]),"),
        QStringLiteral("        loading: Boolean(tabLoading[index])"),
        QStringLiteral("      }))"),
        QStringLiteral("    };"),
        QStringLiteral("  }));"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
    return script;
}

const QString& ChromeTabsService::windowCountScript()
{
    static const QString script = QStringList{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("chrome.running() ? String(chrome.windows().length) : \"-1\";"),
    }.join(QLatin1Char('\n'));
    return script;
}

QString ChromeTabsService::displayTitle(const QString& title, const QString& url)
{
    if (QString cleaned = ChromeWindowMatchingPolicy::cleanTitle(title); !cleaned.isEmpty())
        return cleaned;
    if (const QUrl parsed(url); parsed.isValid() && !parsed.host().isEmpty())
        return parsed.host();
    if (QString cleaned = ChromeWindowMatchingPolicy::cleanTitle(url); !cleaned.isEmpty())
        return cleaned;
    return QuaymarkL10n::string(QStringLiteral("browser.untitledTab"), QStringLiteral("Untitled Tab"));
}

QList<ChromeTabInfo> ChromeTabsService::tabsOf(const ChromeScriptWindow& window, const QHash<QString, QByteArray>& faviconsByURL)
{
    QList<ChromeTabInfo> tabs;
    tabs.reserve(window.tabs.size());
    const bool incognito = window.mode == QLatin1String("incognito");
    for (const ChromeScriptTab& tab : window.tabs) {
        ChromeTabInfo info;
        info.id = window.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
        info.chromeWindowID = window.chromeWindowID;
        info.chromeTabID = tab.chromeTabID;
        info.index = tab.index;
        info.title = displayTitle(tab.title, tab.url);
        info.url = tab.url;
        info.isIncognito = incognito;
        if (const auto icon = faviconsByURL.constFind(tab.url); icon != faviconsByURL.constEnd())
            info.faviconData = *icon;
        info.isActive = tab.index == window.activeTabIndex;
        tabs.append(std::move(info));
    }
    return tabs;
}

QStringList ChromeTabsService::tabURLs(const QList<ChromeScriptWindow>& decoded)
{
    QStringList urls;
    for (const ChromeScriptWindow& window : decoded) {
        for (const ChromeScriptTab& tab : window.tabs)
            urls << tab.url;
    }
    return urls;
}

ChromeTabsSnapshot ChromeTabsService::snapshotFromWindows(const QList<ChromeScriptWindow>& decoded,
                                                          const QList<WindowInfo>& windows,
                                                          const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID,
                                                          const QHash<QString, QByteArray>& faviconsByURL)
{
    QList<ChromeWindowMatchCandidate> candidates;
    candidates.reserve(decoded.size());
    for (const ChromeScriptWindow& window : decoded) {
        const ChromeScriptBounds& b = window.bounds;
        candidates.append({window.chromeWindowID, window.index, QRectF(b.x, b.y, b.width, b.height), window.activeTitle});
    }
    QList<ChromeWindowMatchWindow> systemWindows;
    systemWindows.reserve(windows.size());
    for (const WindowInfo& window : windows)
        systemWindows.append({window.id, window.frame, window.title});
    const QHash<quint32, QString> pairing =
        ChromeWindowMatchingPolicy::match(candidates, systemWindows, knownChromeWindowIDBySystemWindowID);

    ChromeTabsSnapshot snapshot;
    snapshot.status = ChromeTabsSnapshotStatus::success;
    snapshot.liveChromeWindowIDs = QSet<QString>();
    // The first window reported under an id is the one that counts.
    QHash<QString, const ChromeScriptWindow*> byID;
    for (const ChromeScriptWindow& window : decoded) {
        ++snapshot.scriptWindowCount;
        snapshot.scriptTabCount += static_cast<int>(window.tabs.size());
        snapshot.liveChromeWindowIDs->insert(window.chromeWindowID);
        if (byID.contains(window.chromeWindowID))
            continue;
        byID.insert(window.chromeWindowID, &window);
        for (const ChromeScriptTab& tab : window.tabs) {
            if (tab.isLoading)
                snapshot.loadingTabIDs.insert(window.chromeWindowID + QLatin1Char(':') + tab.chromeTabID);
        }
    }
    for (const WindowInfo& window : windows) {
        const auto paired = pairing.constFind(window.id);
        if (paired == pairing.constEnd())
            continue;
        const ChromeScriptWindow* browserWindow = byID.value(*paired);
        if (!browserWindow)
            continue;
        snapshot.tabsByWindowID.insert(window.id, ChromeWindowTabsInfo{browserWindow->chromeWindowID, window.id,
                                                                       browserWindow->chromeWindowID,
                                                                       browserWindow->activeTabIndex,
                                                                       tabsOf(*browserWindow, faviconsByURL)});
    }
    snapshot.matchedWindowCount = static_cast<int>(snapshot.tabsByWindowID.size());
    for (const ChromeWindowTabsInfo& info : std::as_const(snapshot.tabsByWindowID))
        snapshot.matchedTabCount += static_cast<int>(info.tabs.size());
    return snapshot;
}

std::optional<QList<ChromeScriptWindow>> ChromeTabsService::decodedInventory(const QString& answer) const
{
    {
        const std::lock_guard guard(m_lastInventory->lock);
        if (m_lastInventory->windows && m_lastInventory->answer == answer)
            return m_lastInventory->windows;
    }
    std::optional<QList<ChromeScriptWindow>> decoded = decodeChromeScriptWindows(answer.toUtf8());
    const std::lock_guard guard(m_lastInventory->lock);
    m_lastInventory->answer = answer;
    m_lastInventory->windows = decoded;
    return decoded;
}

ChromeTabsSnapshot ChromeTabsService::snapshotWithLoading(const QList<WindowInfo>& windows,
                                                          const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID,
                                                          bool includeFavicons) const
{
    if (windows.isEmpty())
        return ChromeTabsSnapshot::unavailable();
    const auto answer = runOsascript(platform::ScriptLanguage::JavaScript, snapshotScript(),
                                     platform::ScriptOperation::chromiumWindowsAndTabs, {}, snapshotTimeout);
    if (!answer)
        return ChromeTabsSnapshot::failed(ChromeTabsSnapshotStatus::scriptFailed);
    const auto decoded = decodedInventory(*answer);
    if (!decoded)
        return ChromeTabsSnapshot::failed(ChromeTabsSnapshotStatus::decodeFailed);
    const QHash<QString, QByteArray> favicons =
        includeFavicons ? faviconReader.faviconDataByURL(tabURLs(*decoded)) : QHash<QString, QByteArray>();
    return snapshotFromWindows(*decoded, windows, knownChromeWindowIDBySystemWindowID, favicons);
}

std::optional<quint64> ChromeTabsService::inventoryGeneration() const
{
    return m_runner ? m_runner->answerGeneration(platform::ScriptOperation::chromiumWindowsAndTabs) : std::nullopt;
}

QList<ChromeTabInfo> ChromeTabsService::allTabsSnapshot() const
{
    const auto answer = runOsascript(platform::ScriptLanguage::JavaScript, snapshotScript(),
                                     platform::ScriptOperation::chromiumWindowsAndTabs, {}, allTabsTimeout);
    if (!answer)
        return {};
    auto decoded = decodeChromeScriptWindows(answer->toUtf8());
    if (!decoded)
        return {};
    std::stable_sort(decoded->begin(), decoded->end(),
                     [](const ChromeScriptWindow& a, const ChromeScriptWindow& b) { return a.index < b.index; });
    QList<ChromeTabInfo> tabs;
    for (const ChromeScriptWindow& window : std::as_const(*decoded))
        tabs << tabsOf(window, {});
    return tabs;
}

std::optional<int> ChromeTabsService::windowCountFromAnswer(const QString& answer)
{
    const QString text = answer.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype digitsFrom = (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) ? 1 : 0;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    if (!ok || count < 0)
        return std::nullopt;
    return count;
}

std::optional<int> ChromeTabsService::windowCount() const
{
    const auto answer = runOsascript(platform::ScriptLanguage::JavaScript, windowCountScript(),
                                     platform::ScriptOperation::chromiumWindowCount, {}, windowCountTimeout);
    if (!answer)
        return std::nullopt;
    return windowCountFromAnswer(*answer);
}

} // namespace quaymark
