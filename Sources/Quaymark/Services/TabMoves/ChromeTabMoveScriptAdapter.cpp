#include "Services/TabMoves/ChromeTabMoveScriptAdapter.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabReopenService.hpp"

#include <QRegularExpression>

#include <qcoro/qcorotask.h>

namespace quaymark {

using platform::ScriptLanguage;
using platform::ScriptRequest;
namespace Op = platform::ScriptOperation;

namespace chrome_tab_move_script_detail {

QString js(const QString& value)
{
    return ScriptLiteral::javaScriptLine(value);
}

QString declaration(const char* name, const QString& literal)
{
    return QStringLiteral("const %1 = %2;").arg(QLatin1String(name), literal);
}

const char* const snapshotBody = R"(function safe(read, fallback) { try { return read(); } catch (error) { return fallback; } }
function text(value) { return value === null || value === undefined ? "" : String(value); }
function run() {
    if (!chrome.running()) return JSON.stringify([]);
    const windows = chrome.windows();
    const source = windows.find(w => String(w.id()) === sourceWindowID);
    const destination = windows.find(w => String(w.id()) === destinationWindowID);
    const idsByWindow = {};
    for (const w of [source, destination]) if (w) idsByWindow[String(w.id())] = w.tabs.id().map(String);
    if (!source || !destination) return JSON.stringify([]);
    const sourceIDs = idsByWindow[String(source.id())];
    if (sourceIDs.filter(id => id === sourceTabID).length !== 1) return JSON.stringify([]);
    const sourceIndex = sourceIDs.indexOf(sourceTabID);
    source.minimized = false;
    source.activeTabIndex = sourceIndex + 1;
    source.index = 1;
    chrome.activate();
    const reported = String(source.id()) === destinationWindowID ? [source] : [source, destination];
    return JSON.stringify(reported.map(w => {
        const ids = idsByWindow[String(w.id())];
        const active = w.activeTabIndex();
        return {
            windowID: String(w.id()), index: w.index(), activeTabIndex: active,
            mode: text(safe(() => w.mode(), "normal")), bounds: w.bounds(),
            tabs: ids.map((id, i) => {
                const described = id === sourceTabID || id === targetTabID || i + 1 === active;
                return {
                    tabID: id, index: i + 1,
                    title: described ? text(safe(() => w.tabs[i].title(), "")) : "",
                    url: described ? text(safe(() => w.tabs[i].url(), "")) : ""
                };
            })
        };
    }));
}
run();)";

const char* const locationBody = R"(let verified = false;
while (true) {
    const w = chrome.windows().find(candidate => String(candidate.id()) === windowID);
    if (w) {
        const tabs = w.tabs();
        const position = tabs.map(tab => String(tab.id())).indexOf(tabID);
        if (position + 1 === expectedIndex)
            verified = String(tabs[position].title()) === expectedTitle && String(tabs[position].url()) === expectedURL;
    }
    if (verified || Date.now() >= deadline) break;
    delay(0.015);
}
verified ? "1" : "0";)";

const char* const indexBody = R"(let result = 0;
while (true) {
    const w = chrome.windows().find(candidate => String(candidate.id()) === windowID);
    if (w) {
        const position = w.tabs.id().map(String).indexOf(tabID);
        if (position >= 0) result = position + 1;
    }
    if (result !== 0 || Date.now() >= deadline) break;
    delay(0.03);
}
String(result);)";

qint64 wholeMilliseconds(Duration budget)
{
    return std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(budget).count());
}

} // namespace chrome_tab_move_script_detail

ChromeTabMoveScriptAdapter::ChromeTabMoveScriptAdapter(std::shared_ptr<platform::ScriptRunner> runner, const Clock& clock)
    : m_runner(std::move(runner))
    , m_clock(&clock)
{
}

Duration ChromeTabMoveScriptAdapter::remaining(const ChromeResolvedTabMove& move) const
{
    return move.deadline - m_clock->monotonic();
}

std::optional<QString> ChromeTabMoveScriptAdapter::runOsascript(ScriptRequest request) const
{
    if (!m_runner || !request.timeout || request.timeout->count() <= 0)
        return std::nullopt;
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    if (!result)
        return std::nullopt;
    return *result;
}

ScriptRequest ChromeTabMoveScriptAdapter::snapshotRequest(const ChromeTabMoveIntent& intent)
{
    using namespace chrome_tab_move_script_detail;
    const QString targetTabID = intent.target ? intent.target->chromeTabID : QString();
    const QString script = QStringList{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        declaration("sourceTabID", js(intent.source.chromeTabID)),
        declaration("sourceWindowID", js(intent.source.chromeWindowID)),
        declaration("destinationWindowID", js(intent.destination.chromeWindowID)),
        declaration("targetTabID", js(targetTabID)),
        QString::fromUtf8(snapshotBody),
    }.join(QLatin1Char('\n'));
    return ScriptRequest{chromeBundleIdentifier,
                         ScriptLanguage::JavaScript,
                         script,
                         Op::chromeMoveSnapshot,
                         {{QStringLiteral("sourceTabID"), intent.source.chromeTabID},
                          {QStringLiteral("sourceWindowID"), intent.source.chromeWindowID},
                          {QStringLiteral("destinationWindowID"), intent.destination.chromeWindowID},
                          {QStringLiteral("targetTabID"), targetTabID}},
                         snapshotTimeout};
}

std::optional<QList<ScriptableChromiumWindowIdentity>> ChromeTabMoveScriptAdapter::snapshot(const ChromeTabMoveIntent& intent) const
{
    const auto output = runOsascript(snapshotRequest(intent));
    if (!output)
        return std::nullopt;
    return ScriptableChromiumTabIdentityService::decodeWindows(*output);
}

std::optional<ScriptRequest> ChromeTabMoveScriptAdapter::locationRequest(const ChromeResolvedTabMove& move) const
{
    using namespace chrome_tab_move_script_detail;
    const Duration left = remaining(move);
    if (left.count() <= 0)
        return std::nullopt;
    const qint64 wait = wholeMilliseconds(std::min(left, locationWait));
    const QString script = QStringList{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        declaration("windowID", js(move.destinationWindowID)),
        declaration("tabID", js(move.sourceTabID)),
        declaration("expectedIndex", QString::number(move.expectedIndex)),
        declaration("expectedTitle", js(move.expectedTitle)),
        declaration("expectedURL", js(move.expectedURL)),
        declaration("deadline", QStringLiteral("Date.now() + ") + QString::number(wait)),
        QString::fromUtf8(locationBody),
    }.join(QLatin1Char('\n'));
    return ScriptRequest{chromeBundleIdentifier,
                         ScriptLanguage::JavaScript,
                         script,
                         Op::chromeTabAtExpectedLocation,
                         {{QStringLiteral("windowID"), move.destinationWindowID},
                          {QStringLiteral("tabID"), move.sourceTabID},
                          {QStringLiteral("expectedIndex"), move.expectedIndex},
                          {QStringLiteral("expectedTitle"), move.expectedTitle},
                          {QStringLiteral("expectedURL"), move.expectedURL},
                          {QStringLiteral("waitMilliseconds"), wait}},
                         std::min(left, locationTimeout)};
}

bool ChromeTabMoveScriptAdapter::waitForExpectedLocation(const ChromeResolvedTabMove& move) const
{
    auto request = locationRequest(move);
    if (!request)
        return false;
    const auto output = runOsascript(std::move(*request));
    return output && output->trimmed() == QLatin1String("1");
}

std::optional<ScriptRequest> ChromeTabMoveScriptAdapter::destinationIndexRequest(const ChromeResolvedTabMove& move) const
{
    using namespace chrome_tab_move_script_detail;
    const Duration left = remaining(move);
    if (left.count() <= 0)
        return std::nullopt;
    const qint64 wait = wholeMilliseconds(std::min(left, indexWait));
    const QString script = QStringList{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        declaration("tabID", js(move.sourceTabID)),
        declaration("windowID", js(move.destinationWindowID)),
        declaration("deadline", QStringLiteral("Date.now() + ") + QString::number(wait)),
        QString::fromUtf8(indexBody),
    }.join(QLatin1Char('\n'));
    return ScriptRequest{chromeBundleIdentifier,
                         ScriptLanguage::JavaScript,
                         script,
                         Op::chromeDestinationIndex,
                         {{QStringLiteral("tabID"), move.sourceTabID},
                          {QStringLiteral("windowID"), move.destinationWindowID},
                          {QStringLiteral("waitMilliseconds"), wait}},
                         std::min(left, indexTimeout)};
}

std::optional<int> ChromeTabMoveScriptAdapter::parsedIndex(const QString& output)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = output.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<int> ChromeTabMoveScriptAdapter::waitForDestinationIndex(const ChromeResolvedTabMove& move) const
{
    auto request = destinationIndexRequest(move);
    if (!request)
        return std::nullopt;
    const auto output = runOsascript(std::move(*request));
    return output ? parsedIndex(*output) : std::nullopt;
}

std::optional<ScriptRequest> ChromeTabMoveScriptAdapter::reopenRequest(const ChromeResolvedTabMove& move) const
{
    const Duration left = remaining(move);
    if (left.count() <= 0)
        return std::nullopt;
    const QString mode = move.destinationIsIncognito ? QStringLiteral("incognito") : QStringLiteral("normal");
    const QString tabID = ScriptLiteral::appleScriptLine(move.sourceTabID);
    const QString windowID = ScriptLiteral::appleScriptLine(move.destinationWindowID);
    const QString url = ScriptLiteral::appleScriptLine(move.expectedURL);
    const QString app = ScriptLiteral::appleScript(chromeBundleIdentifier);
    const QString script = (QStringList{
        QStringLiteral("tell application id ") + app,
        QStringLiteral("    if it is not running then return \"failed\""),
        QStringLiteral("    set sourceMatches to 0"),
        QStringLiteral("    set sourceWindow to missing value"),
        QStringLiteral("    set sourceIndex to 0"),
        QStringLiteral("    repeat with candidateWindow in windows"),
        QStringLiteral("        set candidateIndex to my tabIndexForID(candidateWindow, ") + tabID + QStringLiteral(")"),
        QStringLiteral("        if candidateIndex > 0 then"),
        QStringLiteral("            set sourceMatches to sourceMatches + 1"),
        QStringLiteral("            set sourceWindow to candidateWindow"),
        QStringLiteral("            set sourceIndex to candidateIndex"),
        QStringLiteral("        end if"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    if sourceMatches is not 1 then return \"failed\""),
        QStringLiteral("    set targetWindow to missing value"),
        QStringLiteral("    repeat with candidateWindow in windows"),
        QStringLiteral("        if (id of candidateWindow as text) is ") + windowID + QStringLiteral(" then"),
        QStringLiteral("            set targetWindow to candidateWindow"),
        QStringLiteral("            exit repeat"),
        QStringLiteral("        end if"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    if targetWindow is missing value then return \"failed\""),
        QStringLiteral("    try"),
        QStringLiteral("        if (mode of targetWindow as text) is not \"") + mode + QStringLiteral("\" then return \"failed\""),
        QStringLiteral("    on error"),
        QStringLiteral("        return \"failed\""),
        QStringLiteral("    end try"),
        QStringLiteral("    set insertionIndex to ") + QString::number(move.expectedIndex),
        QStringLiteral("    set targetCount to count tabs of targetWindow"),
        QStringLiteral("    if insertionIndex < 1 then set insertionIndex to 1"),
        QStringLiteral("    if insertionIndex > targetCount then"),
        QStringLiteral("        set newTab to make new tab at end of tabs of targetWindow with properties {URL:") + url
            + QStringLiteral("}"),
        QStringLiteral("    else"),
        QStringLiteral("        set newTab to make new tab before tab insertionIndex of targetWindow with properties {URL:")
            + url + QStringLiteral("}"),
        QStringLiteral("    end if"),
        QStringLiteral("    set newTabID to id of newTab as text"),
        QStringLiteral("    set newTabIndex to my tabIndexForID(targetWindow, newTabID)"),
        QStringLiteral("    try"),
        QStringLiteral("        set newTabURL to URL of newTab as text"),
        QStringLiteral("    on error"),
        QStringLiteral("        set newTabURL to \"\""),
        QStringLiteral("    end try"),
        QStringLiteral("    if newTabIndex is not insertionIndex or newTabURL is not ") + url + QStringLiteral(" then"),
        QStringLiteral("        try"),
        QStringLiteral("            close newTab"),
        QStringLiteral("        end try"),
        QStringLiteral("        return \"failed\""),
        QStringLiteral("    end if"),
        QStringLiteral("    set currentSourceIndex to my tabIndexForID(sourceWindow, ") + tabID + QStringLiteral(")"),
        QStringLiteral("    if currentSourceIndex is 0 then return \"openedOnly\""),
        QStringLiteral("    try"),
        QStringLiteral("        close tab currentSourceIndex of sourceWindow"),
        QStringLiteral("    on error"),
        QStringLiteral("        return \"openedOnly\""),
        QStringLiteral("    end try"),
        QStringLiteral("    return \"reopened\""),
        QStringLiteral("end tell"),
        QString(),
    }
    + ScriptableChromiumTabReopenService::tabIndexForIDHandler(app)).join(QLatin1Char('\n'));
    return ScriptRequest{chromeBundleIdentifier,
                         ScriptLanguage::AppleScript,
                         script,
                         Op::chromeReopenAcrossPrivacy,
                         {{QStringLiteral("sourceTabID"), move.sourceTabID},
                          {QStringLiteral("destinationWindowID"), move.destinationWindowID},
                          {QStringLiteral("expectedIndex"), move.expectedIndex},
                          {QStringLiteral("expectedURL"), move.expectedURL},
                          {QStringLiteral("mode"), mode}},
                         std::min(left, reopenTimeout)};
}

BrowserTabMoveResult ChromeTabMoveScriptAdapter::reopenAcrossPrivacy(const ChromeResolvedTabMove& move) const
{
    const auto notOpened = BrowserTabMoveResult::failed(BrowserTabMoveFailure::destinationOpenFailed);
    if (move.expectedURL.isEmpty())
        return BrowserTabMoveResult::failed(BrowserTabMoveFailure::urlUnavailable);
    auto request = reopenRequest(move);
    if (!request)
        return notOpened;
    const auto output = runOsascript(std::move(*request));
    if (!output)
        return notOpened;
    const QString answer = output->trimmed();
    if (answer == QLatin1String("reopened"))
        return BrowserTabMoveResult::reopened();
    if (answer == QLatin1String("openedOnly"))
        return BrowserTabMoveResult::openedButSourceNotClosed();
    return notOpened;
}

} // namespace quaymark
