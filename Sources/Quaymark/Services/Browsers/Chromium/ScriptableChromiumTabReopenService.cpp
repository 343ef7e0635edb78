#include "Services/Browsers/Chromium/ScriptableChromiumTabReopenService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/ScriptLiteral.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

ScriptableChromiumTabReopenService::ScriptableChromiumTabReopenService(QString bundleIdentifier,
                                                                       std::shared_ptr<platform::ScriptRunner> runner)
    : m_bundleIdentifier(std::move(bundleIdentifier))
    , m_runner(std::move(runner))
{
}

QString ScriptableChromiumTabReopenService::reopenScript(const QString& bundleIdentifier,
                                                         const ScriptableChromiumResolvedMove& move)
{
    const QString app = ScriptLiteral::appleScriptLine(bundleIdentifier);
    const QString tabID = ScriptLiteral::appleScriptLine(move.stableTabID);
    const QString windowID = ScriptLiteral::appleScriptLine(move.stableDestinationWindowID);
    const QString url = ScriptLiteral::appleScriptLine(move.expectedURL);
    QStringList lines{
        QStringLiteral("tell application id ") + app,
        QStringLiteral("    if it is not running then return \"failed\""),
        QStringLiteral("    set newTab to missing value"),
        QStringLiteral("    try"),
        QStringLiteral("        set sourceWindow to missing value"),
        QStringLiteral("        set sourceTabIndex to 0"),
        QStringLiteral("        repeat with candidateWindow in windows"),
        QStringLiteral("            set candidateIndex to my tabIndexForID(candidateWindow, ") + tabID + QStringLiteral(")"),
        QStringLiteral("            if candidateIndex > 0 then"),
        QStringLiteral("                set sourceWindow to candidateWindow"),
        QStringLiteral("                set sourceTabIndex to candidateIndex"),
        QStringLiteral("                exit repeat"),
        QStringLiteral("            end if"),
        QStringLiteral("        end repeat"),
        QStringLiteral("        if sourceWindow is missing value then return \"failed\""),
        QStringLiteral("        set targetWindow to missing value"),
        QStringLiteral("        repeat with candidateWindow in windows"),
        QStringLiteral("            if (id of candidateWindow as text) is ") + windowID + QStringLiteral(" then"),
        QStringLiteral("                set targetWindow to candidateWindow"),
        QStringLiteral("                exit repeat"),
        QStringLiteral("            end if"),
        QStringLiteral("        end repeat"),
        QStringLiteral("        if targetWindow is missing value then return \"failed\""),
        QStringLiteral("        set insertionIndex to ") + QString::number(move.expectedIndex),
        // The source tab is still in place while the new one goes in before it.
        QStringLiteral("        if (id of sourceWindow as text) is (id of targetWindow as text) and "
                       "sourceTabIndex is less than or equal to insertionIndex then "
                       "set insertionIndex to insertionIndex + 1"),
        QStringLiteral("        set targetCount to count tabs of targetWindow"),
        QStringLiteral("        if insertionIndex < 1 then set insertionIndex to 1"),
        QStringLiteral("        if insertionIndex > targetCount then"),
        QStringLiteral("            set newTab to make new tab at end of tabs of targetWindow with properties {URL:") + url
            + QStringLiteral("}"),
        QStringLiteral("        else"),
        QStringLiteral("            set newTab to make new tab at before tab insertionIndex of targetWindow with properties {URL:")
            + url + QStringLiteral("}"),
        QStringLiteral("        end if"),
        QStringLiteral("        set newTabID to id of newTab as text"),
        QStringLiteral("        set newTabIndex to my tabIndexForID(targetWindow, newTabID)"),
        QStringLiteral("        if newTabIndex > 0 then set active tab index of targetWindow to newTabIndex"),
        QStringLiteral("    on error"),
        QStringLiteral("        if newTab is not missing value then"),
        QStringLiteral("            try"),
        QStringLiteral("                close newTab"),
        QStringLiteral("            end try"),
        QStringLiteral("        end if"),
        QStringLiteral("        return \"failed\""),
        QStringLiteral("    end try"),
        QStringLiteral("    try"),
        QStringLiteral("        set currentSourceIndex to my tabIndexForID(sourceWindow, ") + tabID + QStringLiteral(")"),
        QStringLiteral("        if currentSourceIndex is 0 then return \"openedOnly\""),
        QStringLiteral("        close tab currentSourceIndex of sourceWindow"),
        QStringLiteral("    on error"),
        QStringLiteral("        return \"openedOnly\""),
        QStringLiteral("    end try"),
        QStringLiteral("    return \"reopened\""),
        QStringLiteral("end tell"),
        QString(),
    };
    return (lines + tabIndexForIDHandler(app)).join(QLatin1Char('\n'));
}

QStringList ScriptableChromiumTabReopenService::tabIndexForIDHandler(const QString& appLiteral)
{
    return {
        QStringLiteral("on tabIndexForID(targetWindow, targetTabID)"),
        QStringLiteral("    tell application id ") + appLiteral,
        QStringLiteral("        set tabCount to count tabs of targetWindow"),
        QStringLiteral("        repeat with tabIndex from 1 to tabCount"),
        QStringLiteral("            if (id of tab tabIndex of targetWindow as text) is targetTabID then return tabIndex"),
        QStringLiteral("        end repeat"),
        QStringLiteral("    end tell"),
        QStringLiteral("    return 0"),
        QStringLiteral("end tabIndexForID"),
    };
}

std::optional<platform::ScriptRequest>
ScriptableChromiumTabReopenService::reopenRequest(const ScriptableChromiumResolvedMove& move) const
{
    if (!ScriptLiteral::isValidBundleIdentifier(m_bundleIdentifier))
        return std::nullopt;
    return platform::ScriptRequest{m_bundleIdentifier,
                                   platform::ScriptLanguage::AppleScript,
                                   reopenScript(m_bundleIdentifier, move),
                                   platform::ScriptOperation::chromiumReopenTab,
                                   {{QStringLiteral("stableTabID"), move.stableTabID},
                                    {QStringLiteral("destinationWindowID"), move.stableDestinationWindowID},
                                    {QStringLiteral("expectedIndex"), move.expectedIndex},
                                    {QStringLiteral("url"), move.expectedURL}},
                                   scriptTimeout};
}

std::optional<QString> ScriptableChromiumTabReopenService::runAppleScript(platform::ScriptRequest request) const
{
    if (!m_runner)
        return std::nullopt;
    if (!request.timeout || *request.timeout > scriptTimeout)
        request.timeout = scriptTimeout;
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    if (!result) {
        // The interpreter's text may quote the script and with it the page's address: not logged.
        QuaymarkDiagnostics::info(QStringLiteral("Tab reopen script failed: kind %1, status %2")
                                      .arg(int(result.error().kind))
                                      .arg(result.error().status));
        return std::nullopt;
    }
    return *result;
}

std::optional<QString> ScriptableChromiumTabReopenService::reopen(const ScriptableChromiumResolvedMove& move) const
{
    auto request = reopenRequest(move);
    if (!request)
        return std::nullopt;
    return runAppleScript(std::move(*request));
}

} // namespace quaymark
