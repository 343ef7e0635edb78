#pragma once

#include "Foundation/Clock.hpp"

#include <atomic>
#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/NowPlaying/ChromeTabMediaInfo.hpp"
#include "Models/Browsers/Chromium/ChromeTabResults.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"
#include "Services/Browsers/Chromium/ChromeTabsSnapshot.hpp"
#include "Services/Browsers/BrowserTabBatchAction.hpp"

#include <QHash>
#include <QList>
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
// name) read and driven through generated scripts. Keeps only the decoding of the last inventory
// answer, to skip decoding the same text again. Every call blocks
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
    // The runner's answer generation of the inventory script: while it stays, the script answers
    // as before. None where the runner cannot tell.
    std::optional<quint64> inventoryGeneration() const;
    // Whether its scripts can run at all (a desktop without a script interpreter runs none).
    bool runsScripts() const;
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

    static constexpr Duration allTabsMediaTimeout = seconds(3);
    static constexpr Duration activeTabMediaTimeout = seconds(1.5);
    static constexpr Duration playbackStateTimeout = seconds(1.5);

    // Whether a page plays and where; a time is -1 when the page gives none.
    struct MediaPlaybackState {
        bool isPlaying = false;
        double elapsed = -1;
        double duration = -1;
        bool operator==(const MediaPlaybackState&) const = default;
    };
    // A window record of the media scripts, with each tab's page report (none where the page
    // script could not run or said nothing readable).
    struct MediaScriptTab {
        QString chromeTabID;
        int index = 0;
        QString title;
        QString url;
        std::optional<ChromeTabPageMediaInfo> media;
    };
    struct MediaScriptWindow {
        QString chromeWindowID;
        int index = 0;
        int activeTabIndex = 0;
        QString mode;
        QList<MediaScriptTab> tabs;
    };

    // Every tab of every window, front-most window first; tabs whose page says nothing left out.
    // Empty on any failure.
    QList<ChromeTabMediaInfo> tabMediaSnapshots() const;
    // The same for the active tab of each window.
    QList<ChromeTabMediaInfo> activeTabMediaSnapshots() const;
    // Play state of the named tabs of a Chromium browser (by its scripting name), keyed by
    // "<window id>:<tab id>" as passed; tabs that are gone or whose page did not answer are left
    // out. No targets: empty, and no script runs.
    QHash<QString, MediaPlaybackState> mediaPlaybackStates(const QList<std::pair<QString, QString>>& targets,
                                                           const QString& browserName) const;

    static QString allTabsMediaScript();
    static QString activeTabMediaScript();
    static QString mediaPlaybackStateScript(const QList<std::pair<QString, QString>>& targets, const QString& browserName);
    // The media scripts' answer; none when it is not an array of window records. A tab's media
    // record that does not decode counts as absent: one odd page never hides the others.
    static std::optional<QList<MediaScriptWindow>> decodeMediaScriptWindows(const QString& output);
    static QList<ChromeTabMediaInfo> tabMediaInfo(const QList<MediaScriptWindow>& windows);
    static QHash<QString, MediaPlaybackState> parsePlaybackStates(const QString& output);

    // --- New tabs and duplicates (ChromeTabInsertions.cpp) ---

    // The address of a new empty tab, and of a copy of a tab without one.
    static inline const QString newTabAddress = QStringLiteral("chrome://newtab/");

    // A new last tab in a window, made active, the window in front; where it landed, or none.
    std::optional<ChromeTabInsertionResult> appendTab(const QString& chromeWindowID, const QString& url) const;
    // A new empty tab at the end of the window; none without a script when its id is not valid.
    std::optional<ChromeTabInsertionResult> newTab(const ChromeWindowTabsInfo& window) const;
    // A new empty tab right after the tab (by id, else near its cached position); the end of the
    // window when the script cannot find the window.
    std::optional<ChromeTabInsertionResult> newTabAfter(const ChromeTabInfo& tab) const;
    // A copy of the tab right after it; none when the tab is gone.
    std::optional<ChromeTabInsertionResult> duplicate(const ChromeTabInfo& tab) const;
    // The tab's address as a new tab of the first incognito window, or of a new one.
    bool openInIncognito(const ChromeTabInfo& tab) const;
    // The id of the browser's front window; none when it runs no window.
    std::optional<QString> frontWindowID() const;

    // "<window id>|<tab id>|<position>", trimmed; the position a signed 64-bit decimal.
    static std::optional<ChromeTabInsertionResult> parseInsertionResult(const QString& answer);
    static QString appendTabBody(const QString& chromeWindowID, const QString& url);
    // None when the tab's window id or position fails the checks.
    static std::optional<QString> newTabAfterScript(const ChromeTabInfo& tab);
    static std::optional<QString> duplicateScript(const ChromeTabInfo& tab);
    static QString openInIncognitoBody(const ChromeTabInfo& tab);

    // --- Tab moves (ChromeTabMoves.cpp) ---

    // Moves the tab (found by its ids) into the destination window so that it stands at the
    // 0-based position `destinationIndex` there afterwards (clamped to the window). True when the
    // script answered that it moved the tab.
    bool moveTab(const ChromeTabInfo& tab, const QString& destinationWindowID, int destinationIndex) const;
    // None when a window id fails the check or the tab has no id.
    static std::optional<QString> moveTabBody(const ChromeTabInfo& tab, const QString& destinationWindowID,
                                              int destinationIndex);

private:
    // The inventory answer's windows, decoded once per distinct text.
    std::optional<QList<ChromeScriptWindow>> decodedInventory(const QString& answer) const;

    std::shared_ptr<platform::ScriptRunner> m_runner;
    mutable std::atomic<bool> m_reportedMissingInterpreter{false};
    struct DecodedInventory;
    std::shared_ptr<DecodedInventory> m_lastInventory;
};

} // namespace quaymark
