#pragma once

#include "Foundation/Clock.hpp"
#include "Models/ChromeTabInfo.hpp"
#include "Models/ChromeTabResults.hpp"
#include "Models/ChromeWindowTabsInfo.hpp"
#include "Platform/ScriptRequest.hpp"
#include "Services/BrowserTabBatchAction.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

    // --- Tab and window actions (ChromeTabActions.cpp) ---

    // Selects a tab by its ids, trying its cached position first; un-minimises its window and
    // brings it forward. True when the window's active tab is then that tab.
    bool activate(const ChromeTabInfo& tab) const;
    bool activateWindow(const QString& chromeWindowID) const;
    // True when the window is gone afterwards (also when the browser is not running).
    bool closeWindow(const QString& chromeWindowID) const;
    // Selects the first tab, windows front to back, whose address matches after normalising.
    bool activateFirstTab(const QUrl& matching) const;
    // Any Chromium browser by its scripting name; the fallback address is searched for when the
    // ids find no tab. Does not un-minimise the window.
    bool activateTab(const QString& chromeWindowID, const QString& chromeTabID, const std::optional<QUrl>& fallbackURL,
                     const QString& browserName) const;
    ChromeTabCloseResult close(const ChromeTabInfo& tab) const;
    bool performCloseForShortcut(const ChromeTabInfo& tab) const;
    bool reload(const ChromeTabInfo& tab) const;
    // One window's tabs as the browser has them now; none when the window does not exist.
    std::optional<ChromeTabOperationResult> windowSnapshot(const QString& chromeWindowID) const;

    // The pieces the actions are made of.
    static QString stableTabActivationScript(const ChromeTabInfo& tab);
    static QString activateWindowBody(const QString& chromeWindowID);
    static QString closeWindowBody(const QString& chromeWindowID);
    // The address normaliser shared by the address searches (its lines).
    static QStringList addressNormalizerLines();
    static QString firstTabSearchScript(const QUrl& target);
    static QString activateChromeTabScript(qint64 windowID, int tabIndex);
    static QString activateTabScript(const QString& chromeWindowID, const QString& chromeTabID,
                                     const std::optional<QUrl>& fallbackURL, const QString& browserName);
    static QString closeTabBody(const ChromeTabInfo& tab);
    static QString reloadTabBody(const ChromeTabInfo& tab);
    static QString windowSnapshotScript(const QString& chromeWindowID);
    // "<window id>|<position>" with an integer window id and a position above 0; else none.
    static std::optional<std::pair<qint64, int>> parseTabMatch(const QString& answer);
    bool activateChromeTab(qint64 windowID, int tabIndex) const;
    bool closeTab(const ChromeTabInfo& tab, std::optional<Duration> timeout) const;

    // --- Batch actions (ChromeTabBatchActions.cpp) ---

    // A batch runs with this much time for every tab beyond the default, up to the maximum.
    static constexpr Duration batchTimeoutPerTab = seconds(1);
    static constexpr Duration maximumBatchTimeout = seconds(120);
    static Duration batchTimeout(qsizetype tabCount);

    // Duplicates, reloads or closes tabs of one window with one script (two when the AppleScript
    // duplicate finds no window and the JXA batch follows). Tabs of several windows, or of an
    // invalid window id, all fail without a script.
    ChromeTabBatchResult performBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs) const;
    // The tabs are in processing order.
    static QString batchDuplicateScript(const QList<ChromeTabInfo>& tabs, qint64 windowID);
    static QString jxaBatchScript(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs,
                                  const QString& chromeWindowID);
    static QString appleScriptList(const QStringList& items);
    static QString javaScriptList(const QStringList& items);

    // --- Media playback probes (ChromeTabMedia.cpp) ---

    // --- New tabs and duplicates (ChromeTabInsertions.cpp) ---

private:
    std::shared_ptr<platform::ScriptRunner> m_runner;
};

} // namespace quaymark
