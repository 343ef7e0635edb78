#pragma once

#include "Foundation/Clock.hpp"
#include "Models/ChromeTabInfo.hpp"
#include "Models/ChromeWindowTabsInfo.hpp"
#include "Models/WindowInfo.hpp"
#include "Platform/ScriptRequest.hpp"
#include "Services/ChromeFaviconReader.hpp"
#include "Services/ChromeTabsSnapshot.hpp"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// Google Chrome (and, where an operation names one, another Chromium browser by its scripting
// name) read and driven through generated scripts. Holds no state of its own. Every call blocks
// the calling thread until its script ends or its time-out passes: call it off the main thread.
class ChromeTabsService {
public:
    // Every script runs with a limit; a call that names none gets this one.
    static constexpr Duration defaultScriptTimeout = seconds(5);

    // Script text in, the script's output out (none when it failed).
    using ScriptHook = std::function<std::optional<QString>(const QString& script)>;

    explicit ChromeTabsService(std::shared_ptr<platform::ScriptRunner> runner);

    // Used in place of the runner when set: by activate(tab) and by the batch actions.
    ScriptHook stableTabScriptRunner;
    ScriptHook batchScriptRunner;

    // The script's standard output, trimmed of its final line break; none when the script failed,
    // was refused or ran past its time-out (logged, with addresses redacted).
    std::optional<QString> runOsascript(platform::ScriptLanguage language, const QString& script,
                                        const QString& operation, const QVariantMap& parameters = {},
                                        std::optional<Duration> timeout = std::nullopt,
                                        const QString& targetBundleIdentifier = QStringLiteral("com.google.Chrome")) const;

    // Shared by the actions. A window ID is valid when it reads in full as a signed 64-bit
    // decimal integer. An action succeeded when its answer is "1".
    static bool isValidWindowID(const QString& chromeWindowID);
    static bool answeredSuccess(const std::optional<QString>& answer);
    // The JXA action frame around an action body (its lines, joined by line feeds): finds a window
    // by its id text and a tab's position by its id; any exception answers "0".
    static QString jxaActionScript(const QString& body);
    // Runs an action body in the frame; the trimmed answer, or none.
    std::optional<QString> runJXAAction(const QString& body, const QString& operation, const QVariantMap& parameters,
                                        std::optional<Duration> timeout = std::nullopt) const;

    // --- Inventory (ChromeTabsService.cpp) ---

    static constexpr Duration snapshotTimeout = seconds(6);
    static constexpr Duration allTabsTimeout = seconds(2);
    static constexpr Duration windowCountTimeout = seconds(1);

    // Where the tab icons are read from.
    ChromeFaviconReader faviconReader;

    // Every window and tab in one script; nothing is spliced into it.
    static const QString& snapshotScript();
    static const QString& windowCountScript();

    // The browser's windows paired with the given window-server windows (in the caller's order),
    // using and not changing the caller's remembered pairing; loading tabs marked; favicons read
    // when asked. No windows: the unavailable snapshot, without a script.
    ChromeTabsSnapshot snapshotWithLoading(const QList<WindowInfo>& windows,
                                           const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID,
                                           bool includeFavicons) const;
    // Every tab, windows in the browser's order; empty when the read failed.
    QList<ChromeTabInfo> allTabsSnapshot() const;
    // None when the browser does not run or the read failed.
    std::optional<int> windowCount() const;

    // The snapshot made of the decoded answer: pairing, loading marks, counts; favicons by address.
    static ChromeTabsSnapshot snapshotFromWindows(const QList<ChromeScriptWindow>& decoded, const QList<WindowInfo>& windows,
                                                  const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID,
                                                  const QHash<QString, QByteArray>& faviconsByURL);
    // Every tab's address, windows and tabs in order.
    static QStringList tabURLs(const QList<ChromeScriptWindow>& decoded);
    static QList<ChromeTabInfo> tabsOf(const ChromeScriptWindow& window, const QHash<QString, QByteArray>& faviconsByURL);
    // The cleaned title, else the address's host, else the cleaned address, else "Untitled Tab".
    static QString displayTitle(const QString& title, const QString& url);
    static std::optional<int> windowCountFromAnswer(const QString& answer);

    // --- Tab and window actions (ChromeTabActions.cpp) ---

    // --- Batch actions (ChromeTabBatchActions.cpp) ---

    // --- Media playback probes (ChromeTabMedia.cpp) ---

    // --- New tabs and duplicates (ChromeTabInsertions.cpp) ---

private:
    std::shared_ptr<platform::ScriptRunner> m_runner;
};

} // namespace quaymark
