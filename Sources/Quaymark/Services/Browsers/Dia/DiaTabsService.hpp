#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/Dia/DiaTabsSnapshot.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/Browsers/Dia/DiaWindowMappingCache.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class GenericTabIconLookup;

namespace platform {
class Accessibility;
class ScriptRunner;
class Workspace;
} // namespace platform

// What one script run that exited with status 0 within its time-out printed. A run that could
// not start, failed or ran out of time has no result at all.
struct DiaProcessResult {
    QByteArray data;
    bool operator==(const DiaProcessResult&) const = default;
};

// A script for Dia: the text the interpreter runs, and the same operation with its parameters
// for a backend that carries it out itself.
struct DiaScript {
    QString source;
    QString operation;
    QVariantMap parameters;
    bool operator==(const DiaScript&) const = default;
};

// Dia ("company.thebrowser.dia") read and driven through small scripts, JavaScript for
// Automation or AppleScript. Every call blocks the calling thread while its script runs (at most
// its time-out): call it off the main thread. Holds no state of its own: copies share the window
// mapping cache, and every run against one Dia process holds that process's lock from
// DiaProcessExecutionRegistry (actions wait for it, the snapshot skips a busy process). Never
// logs; every failure comes back as false, none or a window left out.
class DiaTabsService {
public:
    static inline const QString bundleIdentifier = QStringLiteral("company.thebrowser.dia");
    static constexpr Duration listingTimeout = seconds(3);
    static constexpr Duration actionTimeout = seconds(3);  // closing and the AppleScript actions
    static constexpr Duration readTimeout = seconds(2);    // focusing, reading and checking

    // Runs one script with a time-out; callable from any thread.
    using ScriptRunnerFunction = std::function<std::optional<DiaProcessResult>(const DiaScript& script, Duration timeout)>;
    // Brings the application with that process id forward with all its windows.
    using ProcessActivator = std::function<void(qint32 ownerPID)>;
    // Dia's window ids (text) to window-server windows, as Accessibility sees them.
    using WindowIDProvider = std::function<QHash<QString, quint32>(qint32 ownerPID)>;

    struct Dependencies {
        // What the default runners, activator and window-id provider use.
        std::shared_ptr<platform::ScriptRunner> scriptRunner;
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::Accessibility> accessibility;
        // Each left empty falls back to its default over the platform pieces above.
        ScriptRunnerFunction javaScriptRunner;
        ScriptRunnerFunction appleScriptRunner;
        ProcessActivator processActivator;
        WindowIDProvider accessibilityWindowIDProvider;
        std::shared_ptr<DiaWindowMappingCache> mappingCache; // none: a new, empty cache
        // Favicons by address; none: no favicon lookup (tabs get the fallback icon or none).
        std::shared_ptr<GenericTabIconLookup> iconService;
    };

    explicit DiaTabsService(Dependencies dependencies = {});

    // --- Inventory ---------------------------------------------------------------------------

    // Every window and tab of the targets' Dia processes, one listing run per process, each Dia
    // window paired with one of the caller's windows (Accessibility, then the cache, then its
    // title, then the only window), private windows marked, favicons attached.
    DiaTabsSnapshot snapshot(const QList<DiaTabScanTarget>& targets) const;
    // While it stays, a snapshot of the same targets lists the same windows and tabs (their icons
    // aside): the runner's answer generation of the listing script with Accessibility's of the
    // windows it pairs. None where either cannot tell, or where the service was given a script
    // runner or window ids of its own.
    std::optional<quint64> listingGeneration() const;

    // --- Actions -----------------------------------------------------------------------------

    bool focus(const GenericTabInfo& tab) const;
    // Activates the process, then focuses the Dia window paired with the window-server window,
    // or the window of that title when none is paired.
    bool focus(qint32 ownerPID, quint32 systemWindowID, const std::optional<QString>& title) const;
    // True when the tab was closed and is confirmed gone.
    bool close(const GenericTabInfo& tab) const;
    bool close(const WindowInfo& window) const;
    bool newTab(const WindowInfo& in) const;
    bool newTab(const GenericTabInfo& after) const;
    bool duplicate(const GenericTabInfo& tab) const;
    // The tab's current address.
    std::optional<QString> webURL(const GenericTabInfo& tab) const;
    // The tab is the active tab of its Dia window.
    bool isActive(const GenericTabInfo& tab) const;

    // An AppleScript run under the process's lock, waiting for it.
    std::optional<DiaProcessResult> runAppleScript(const DiaScript& script, Duration timeout, qint32 ownerPID) const;

    const std::shared_ptr<DiaWindowMappingCache>& mappingCache() const { return m_mappingCache; }

    // --- Static helpers ----------------------------------------------------------------------

    struct TabLocator {
        QString windowID;
        QString tabID;
        bool operator==(const TabLocator&) const = default;
    };
    // "dia:<window id>:<tab id>" with both ids present and no further ":".
    static std::optional<TabLocator> tabLocator(const QString& tabID);
    static QString tabID(const QString& diaWindowID, const QString& diaTabID);
    // The run printed "ok".
    static bool isOK(const std::optional<DiaProcessResult>& result);
    // The printed text as UTF-8, trimmed; none when it is not UTF-8.
    static std::optional<QString> trimmedOutput(const DiaProcessResult& result);

    // The scripts (DiaTabScripts.cpp). Builders splice their own inputs; callers pass raw values.
    static const DiaScript& listingScript();
    static DiaScript focusTabScript(const QString& windowID, const QString& tabID);
    static DiaScript closeTabScript(const QString& windowID, const QString& tabID);
    static DiaScript tabPresenceScript(const QString& windowID, const QString& tabID);
    static DiaScript readURLScript(const QString& windowID, const QString& tabID);
    static DiaScript activeTabScript(const QString& windowID);
    static DiaScript focusWindowScript(const QString& windowID);
    static DiaScript focusWindowByTitleScript(const QString& title);
    static DiaScript closeWindowByTitleScript(const QString& title);
    static DiaScript closeWindowScript(const QString& windowID);
    static DiaScript newTabScript(const QString& windowID);
    static DiaScript newTabByTitleScript(const QString& title);
    static DiaScript newTabAfterScript(const QString& windowID, const QString& tabID);
    static DiaScript duplicateScript(const QString& windowID, const QString& tabID);
    // A value as the scripts compare it: each carriage return and line feed becomes one space.
    static QString scriptValue(const QString& value);

    // The defaults (DiaTabsProcesses.cpp): scripts through the platform's runner, activation
    // through the workspace, Dia's window ids from Accessibility ("bigBrowserWindow_<id>").
    static ScriptRunnerFunction runnerOver(std::shared_ptr<platform::ScriptRunner> runner, platform::ScriptLanguage language);
    static ProcessActivator activatorOver(std::shared_ptr<platform::Workspace> workspace);
    static QHash<QString, quint32> accessibilitySystemWindowIDs(platform::Accessibility& accessibility, qint32 ownerPID);

private:
    std::optional<DiaProcessResult> runLocked(const ScriptRunnerFunction& runner, const DiaScript& script, Duration timeout,
                                              qint32 ownerPID) const;
    std::optional<QString> pairedDiaWindowID(qint32 ownerPID, quint32 systemWindowID) const;

    ScriptRunnerFunction m_javaScriptRunner;
    ScriptRunnerFunction m_appleScriptRunner;
    ProcessActivator m_processActivator;
    WindowIDProvider m_windowIDProvider;
    std::shared_ptr<DiaWindowMappingCache> m_mappingCache;
    std::shared_ptr<GenericTabIconLookup> m_iconService;
    // What the listing's answers come from, when the defaults over them read it.
    std::shared_ptr<platform::ScriptRunner> m_listingRunner;
    std::shared_ptr<platform::Accessibility> m_listingAccessibility;
};

} // namespace quaymark
