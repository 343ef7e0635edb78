#pragma once

#include "Foundation/Clock.hpp"
#include "Models/NowPlaying/ChromePlaybackSource.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/NowPlaying/ChromePlaybackCandidate.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// The outcome of one script run: its output (trimmed), or that it timed out or failed.
struct ChromePlaybackScriptResult {
    enum class Kind { output, timedOut, failed };
    Kind kind = Kind::failed;
    QString text; // output only

    static ChromePlaybackScriptResult output(QString text) { return {Kind::output, std::move(text)}; }
    static ChromePlaybackScriptResult timedOut() { return {Kind::timedOut, {}}; }
    static ChromePlaybackScriptResult failed() { return {Kind::failed, {}}; }
    bool operator==(const ChromePlaybackScriptResult&) const = default;
};

// The outcome of reading one tab.
struct ChromePlaybackReadResult {
    enum class Kind { source, noMedia, javaScriptDisabled, failed, timedOut };
    Kind kind = Kind::noMedia;
    std::optional<ChromePlaybackSource> source; // source only

    static ChromePlaybackReadResult of(ChromePlaybackSource source) { return {Kind::source, std::move(source)}; }
    static ChromePlaybackReadResult of(Kind kind) { return {kind, std::nullopt}; }
    bool operator==(const ChromePlaybackReadResult&) const = default;
};

// How the monitor reaches the browsers: both functions block their caller and may be called from
// any thread at once.
struct ChromePlaybackAdapter {
    std::function<std::optional<QList<ChromePlaybackCandidate>>(const QString& browserName, Duration timeout)> candidates;
    std::function<ChromePlaybackReadResult(const ChromePlaybackCandidate& candidate, Duration timeout)> read;

    // Runs one script request to its end (blocking); the request carries its time-out.
    using Runner = std::function<ChromePlaybackScriptResult(const platform::ScriptRequest& request)>;

    // The adapter over the two scripts, run by `runner`.
    static ChromePlaybackAdapter scripted(Runner runner);
    // A runner over the platform's script runner, waited for on the calling thread (never the
    // main thread); a missing runner fails every run.
    static Runner runnerFor(std::shared_ptr<platform::ScriptRunner> scriptRunner);
};

// The script side of the adapter: builds the requests and maps what the scripts print.
namespace ChromePlaybackScriptReader {

platform::ScriptRequest listingRequest(const QString& browserName, Duration timeout);
platform::ScriptRequest readingRequest(const ChromePlaybackCandidate& candidate, Duration timeout);

// The script runner's answer as a script result: the output trimmed of white space and line
// breaks, a time-out, or a failure (start error, error status).
ChromePlaybackScriptResult scriptResult(const platform::ScriptResult& result);

// The listing's JSON array; none for a failed run or anything but an array of complete objects.
std::optional<QList<ChromePlaybackCandidate>> candidates(const ChromePlaybackScriptResult& result, const QString& browserName);
// The tab read's result for that candidate.
ChromePlaybackReadResult readResult(const ChromePlaybackScriptResult& result, const ChromePlaybackCandidate& candidate);

// Trims, removes one trailing " - YouTube", " — YouTube" or " | YouTube", trims again.
QString cleanTitle(const QString& title);

} // namespace ChromePlaybackScriptReader
} // namespace quaymark
