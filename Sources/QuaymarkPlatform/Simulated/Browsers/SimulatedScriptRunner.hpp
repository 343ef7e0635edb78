#pragma once

#include "Simulated/SimulatedRecordLimit.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"

#include <QHash>
#include <QSet>

#include <atomic>

#include <functional>

namespace quaymark::platform {

class SimulatedDesktop;

// Carries a script's operation out on the simulated application and answers what the script
// would print. Operations are registered by name; a request for an unknown one fails with
// UnsupportedOperation. Automation permission and the target's presence are checked as the real
// interpreter meets them.
class SimulatedScriptRunner final : public ScriptRunner {
public:
    using Operation = std::function<ScriptResult(SimulatedDesktop& desktop, const ScriptRequest& request)>;

    explicit SimulatedScriptRunner(SimulatedDesktop& desktop);

    QCoro::Task<ScriptResult> run(ScriptRequest request) override;
    // For an operation marked read-only: moves with the desktop's changes and with the runner's
    // own settings (unresponsive targets, failing steps).
    std::optional<quint64> answerGeneration(const QString& operation) const override;

    void registerOperation(const QString& name, Operation operation);
    // An operation that only reads: its answer to a request is kept and given again while the
    // desktop does not change (its change generation stays), without building it anew.
    void markReadOnly(const QString& name);
    // How many answers were given again from the kept ones (for tests).
    int repeatedAnswers() const { return m_repeatedAnswers; }

    // The desktop whose applications answer.
    SimulatedDesktop& desktop() const { return m_desktop; }

    // The newest requests (at most simulatedRecordLimit, and at most simulatedRecordBytes of their
    // text, the newest whole), for tests that check what was asked.
    const QList<ScriptRequest>& requests() const { return m_requests.items(); }
    // The bytes of text the kept requests carry.
    qsizetype requestBytes() const { return m_requests.totalWeight(); }
    static qsizetype recordedBytes(const ScriptRequest& request);
    void clearRequests();
    // Applications that do not answer scripts: requests to them run into their time-out.
    void setUnresponsive(const QString& bundleIdentifier, bool unresponsive);
    // Scripts of the operation run into an error at the named step of their own (an operation
    // names the steps it knows); none: they run through.
    void setFailingStep(const QString& operation, std::optional<QString> step);
    bool failsAt(const QString& operation, const QString& step) const;

private:
    SimulatedDesktop& m_desktop;
    QHash<QString, Operation> m_operations;
    RecentRecords<ScriptRequest> m_requests{simulatedRecordLimit, simulatedRecordBytes, &recordedBytes};
    QSet<QString> m_unresponsive;
    QHash<QString, QString> m_failingSteps;
    struct KeptAnswer {
        quint64 generation = 0;
        ScriptResult result;
    };
    static constexpr int keptAnswerLimit = 16;
    QSet<QString> m_readOnlyOperations;
    QHash<QString, KeptAnswer> m_keptAnswers;
    int m_repeatedAnswers = 0;
    std::atomic<quint64> m_settingsGeneration{0};
};

// The operations of Chromium-family browsers (windows and tabs).
void registerChromiumScriptOperations(SimulatedScriptRunner& runner);
// Their tab identity operations: window list with tab identifiers, close and duplicate by identifier.
void registerChromiumTabIdentityScriptOperations(SimulatedScriptRunner& runner);
// Chrome's media probes and its new tabs, copies and incognito tabs.
void registerChromiumMediaScriptOperations(SimulatedScriptRunner& runner);
// Their media scan: the listing of tabs worth reading and the read of one tab.
void registerChromiumPlaybackScriptOperations(SimulatedScriptRunner& runner);
// Their tab and window actions by the browser's ids, and batches over the tabs of a window.
void registerChromiumActionScriptOperations(SimulatedScriptRunner& runner);
// Google Chrome's tab move scripts and the reopen script of scriptable Chromium browsers.
void registerChromeTabMoveScriptOperations(SimulatedScriptRunner& runner);
// The operations of Finder (its windows).
void registerFinderScriptOperations(SimulatedScriptRunner& runner);
// Chromium browsers: the JavaScript-from-Apple-Events probe.
void registerJavaScriptAccessScriptOperations(SimulatedScriptRunner& runner);
// Dia: its window listing and its tab and window actions by Dia's ids or window titles.
void registerDiaScriptOperations(SimulatedScriptRunner& runner);
// Safari: the addresses of the tabs of the windows asked for.
void registerSafariScriptOperations(SimulatedScriptRunner& runner);
// System Events' appearance, Dock and menu-bar switches and the interpreter's volume commands,
// kept in the simulated system's preference domains.
void registerSystemEventsScriptOperations(SimulatedScriptRunner& runner);

} // namespace quaymark::platform
