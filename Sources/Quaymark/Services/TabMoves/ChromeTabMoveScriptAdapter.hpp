#pragma once

#include "Foundation/Clock.hpp"
#include "Models/TabMoves/BrowserTabMoveResult.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Services/TabMoves/ChromeTabMoveTypes.hpp"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// The scripting side of Chrome's tab moves: the snapshot that starts every move (and brings
// Chrome forward with the source window in front and the source tab selected), the check that a
// reordered tab stands where it should, the wait for a tab's index after a move between windows,
// and the reopen across a private and a normal window. Every value goes into the script as a
// literal of the shared encoder, on one line. Each call blocks its thread while its script runs;
// waits are cut to the time left before the move's deadline.
class ChromeTabMoveScriptAdapter {
public:
    static inline const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");
    static constexpr Duration snapshotTimeout = Duration(1100);
    static constexpr Duration locationWait = Duration(200);
    static constexpr Duration locationTimeout = Duration(250);
    static constexpr Duration indexWait = Duration(550);
    static constexpr Duration indexTimeout = Duration(650);
    static constexpr Duration reopenTimeout = Duration(750);

    ChromeTabMoveScriptAdapter(std::shared_ptr<platform::ScriptRunner> runner, const Clock& clock);

    // The script's standard output; none when it could not run, failed or ran past its limit.
    std::optional<QString> runOsascript(platform::ScriptRequest request) const;

    std::optional<QList<ScriptableChromiumWindowIdentity>> snapshot(const ChromeTabMoveIntent& intent) const;
    bool waitForExpectedLocation(const ChromeResolvedTabMove& move) const;
    std::optional<int> waitForDestinationIndex(const ChromeResolvedTabMove& move) const;
    BrowserTabMoveResult reopenAcrossPrivacy(const ChromeResolvedTabMove& move) const;

    // The requests (script text, operation, time limit); none when the deadline has passed.
    static platform::ScriptRequest snapshotRequest(const ChromeTabMoveIntent& intent);
    std::optional<platform::ScriptRequest> locationRequest(const ChromeResolvedTabMove& move) const;
    std::optional<platform::ScriptRequest> destinationIndexRequest(const ChromeResolvedTabMove& move) const;
    std::optional<platform::ScriptRequest> reopenRequest(const ChromeResolvedTabMove& move) const;

    // An index-wait answer: a decimal number above 0 (an optional sign, then digits only).
    static std::optional<int> parsedIndex(const QString& output);

private:
    Duration remaining(const ChromeResolvedTabMove& move) const;

    std::shared_ptr<platform::ScriptRunner> m_runner;
    const Clock* m_clock;
};

} // namespace quaymark
