#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabMoveResolver.hpp"

#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// Reopens a resolved tab move of a scriptable Chromium browser by AppleScript: the page opens at
// the expected place of the destination window and becomes its active tab, then the source tab
// closes. The script answers "reopened", "openedOnly" (the source tab stayed open) or "failed";
// an error anywhere after the new tab was made closes that tab again, so a failed reopen never
// leaves a copy behind. Runs block the calling thread: call them off the main thread.
class ScriptableChromiumTabReopenService {
public:
    static constexpr Duration scriptTimeout = seconds(5);

    ScriptableChromiumTabReopenService(QString bundleIdentifier, std::shared_ptr<platform::ScriptRunner> runner);

    const QString& bundleIdentifier() const { return m_bundleIdentifier; }

    // The script text; every value a literal of the shared encoder, kept on one line.
    static QString reopenScript(const QString& bundleIdentifier, const ScriptableChromiumResolvedMove& move);
    // The AppleScript handler `tabIndexForID(targetWindow, targetTabID)` of the reopen scripts: the
    // 1-based place of the tab with that id in the window, 0 when it has none. `appLiteral` is the
    // application's id as a script literal.
    static QStringList tabIndexForIDHandler(const QString& appLiteral);
    // None when the bundle identifier may not be named in a script.
    std::optional<platform::ScriptRequest> reopenRequest(const ScriptableChromiumResolvedMove& move) const;

    // The script's output; none when it failed, ran past its time-out or could not be sent.
    std::optional<QString> runAppleScript(platform::ScriptRequest request) const;
    std::optional<QString> reopen(const ScriptableChromiumResolvedMove& move) const;

private:
    QString m_bundleIdentifier;
    std::shared_ptr<platform::ScriptRunner> m_runner;
};

} // namespace quaymark
