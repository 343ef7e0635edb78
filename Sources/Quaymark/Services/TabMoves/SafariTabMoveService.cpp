#include "Services/TabMoves/SafariTabMoveService.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quaymark {

using platform::ScriptRequest;
using platform::ScriptResult;

namespace {

// A title or address as the script holds it: line breaks sent as spaces.
QString safariMoveLiteral(const QString& value)
{
    return ScriptLiteral::appleScriptLine(value);
}

bool isSafari(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier
        && bundleIdentifier->compare(SafariTabMoveService::bundleIdentifier, Qt::CaseInsensitive) == 0;
}

// A move names its destination window's browser exactly; a close accepts any letter case.
bool isSafariExactly(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier && *bundleIdentifier == SafariTabMoveService::bundleIdentifier;
}

bool hasAddress(const std::optional<QString>& url)
{
    return url.has_value() && !url->isEmpty();
}

// Reads a tab's address into a variable, the empty text when Safari cannot tell it.
QStringList safariReadURL(const QString& variable, const QString& tab, const QString& indent)
{
    return {indent + QStringLiteral("set %1 to \"\"").arg(variable), indent + QStringLiteral("try"),
            indent + QStringLiteral("\tset %1 to URL of %2 as text").arg(variable, tab), indent + QStringLiteral("end try")};
}

// Counts into `counter` the tabs of `window` titled `title` whose address is `url` (read in a try).
QStringList safariCountIdentity(const QString& counter, const QString& window, const QString& title, const QString& url,
                                const QString& indent)
{
    QStringList lines{indent + QStringLiteral("set %1 to 0").arg(counter),
                      indent + QStringLiteral("repeat with candidateTab in tabs of %1").arg(window)};
    lines += safariReadURL(QStringLiteral("candidateURL"), QStringLiteral("candidateTab"), indent + QLatin1Char('\t'));
    lines << indent + QStringLiteral("\tif (name of candidateTab as text) is %1 and candidateURL is %2 then set %3 to %3 + 1")
                          .arg(title, url, counter)
          << indent + QStringLiteral("end repeat")
          << indent + QStringLiteral("if %1 is not 1 then return \"0\"").arg(counter);
    return lines;
}

QStringList safariCountTitle(const QString& counter, const QString& window, const QString& title, const QString& indent)
{
    return {indent + QStringLiteral("set %1 to count (tabs of %2 whose name is %3)").arg(counter, window, title),
            indent + QStringLiteral("if %1 is not 1 then return \"0\"").arg(counter)};
}

// The script's frame: Safari is never launched, every comparison considers case, and an error
// answers "0" unless the move had already run.
QString safariScript(const QStringList& body, bool tracksMove)
{
    QStringList lines{QStringLiteral("if application id \"com.apple.Safari\" is not running then return \"0\""),
                      QStringLiteral("tell application id \"com.apple.Safari\""), QStringLiteral("\tconsidering case")};
    if (tracksMove)
        lines << QStringLiteral("\t\tset didMove to false");
    lines << QStringLiteral("\t\ttry");
    lines += body;
    lines << QStringLiteral("\t\ton error");
    if (tracksMove)
        lines << QStringLiteral("\t\t\tif didMove then return \"2\"");
    lines << QStringLiteral("\t\t\treturn \"0\"") << QStringLiteral("\t\tend try") << QStringLiteral("\tend considering")
          << QStringLiteral("end tell");
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> moveStatement(const BrowserAccessibilityTabMoveRequest& request, QString* placement)
{
    switch (request.position) {
    case BrowserTabDropPosition::before:
        if (!request.target)
            return std::nullopt;
        *placement = QStringLiteral("before");
        return QStringLiteral("move sourceTab to before targetTab");
    case BrowserTabDropPosition::after:
        if (!request.target)
            return std::nullopt;
        *placement = QStringLiteral("after");
        return QStringLiteral("move sourceTab to after targetTab");
    case BrowserTabDropPosition::end:
        if (request.target)
            return std::nullopt;
        *placement = QStringLiteral("end");
        return QStringLiteral("move sourceTab to end of tabs of destinationWindow");
    }
    return std::nullopt;
}

const QString safariIndent = QStringLiteral("\t\t\t");

} // namespace

SafariTabMoveService::SafariTabMoveService(std::shared_ptr<platform::ScriptRunner> runner)
    : m_runner([runner = std::move(runner)](const ScriptRequest& request) -> ScriptResult {
        if (!runner)
            return std::unexpected(platform::ScriptError{platform::ScriptErrorKind::InterpreterMissing, 1, {}});
        return runAppleScript(*runner, request);
    })
{
}

SafariTabMoveService::SafariTabMoveService(ScriptRunnerFunction runner) : m_runner(std::move(runner)) {}

std::optional<ScriptRequest> SafariTabMoveService::closeRequest(const GenericTabInfo& tab)
{
    if (!isSafari(tab.bundleIdentifier) || tab.index < 0)
        return std::nullopt;
    const int number = tab.index + 1;
    const QString& in = safariIndent;
    QStringList body{in + QStringLiteral("set sourceWindow to first window whose id is ") + QString::number(tab.windowID),
                     in + QStringLiteral("if (count tabs of sourceWindow) < %1 then return \"0\"").arg(number),
                     in + QStringLiteral("set expectedSourceTitle to ") + safariMoveLiteral(tab.title),
                     in + QStringLiteral("set sourceTab to tab %1 of sourceWindow").arg(number),
                     in + QStringLiteral("if (name of sourceTab as text) is not expectedSourceTitle then return \"0\"")};
    body += safariReadURL(QStringLiteral("sourceURL"), QStringLiteral("sourceTab"), in);
    QVariantMap parameters{{QStringLiteral("windowID"), qint64(tab.windowID)},
                           {QStringLiteral("tabNumber"), number},
                           {QStringLiteral("expectedTitle"), ScriptLiteral::lineBreaksAsSpaces(tab.title)}};
    if (hasAddress(tab.url)) {
        body << in + QStringLiteral("if sourceURL is not %1 then return \"0\"").arg(safariMoveLiteral(*tab.url));
        parameters.insert(QStringLiteral("expectedURL"), ScriptLiteral::lineBreaksAsSpaces(*tab.url));
    }
    body << in + QStringLiteral("close sourceTab") << in + QStringLiteral("return \"1\"");
    return ScriptRequest{bundleIdentifier, platform::ScriptLanguage::AppleScript, safariScript(body, false),
                         platform::ScriptOperation::safariCloseTab, std::move(parameters), scriptTimeout};
}

QString SafariTabMoveService::targetValidationScript(const BrowserAccessibilityTabMoveRequest& request)
{
    if (!request.target || request.target->index < 0)
        return {};
    const auto& target = *request.target;
    const int number = target.index + 1;
    const QString& in = safariIndent;
    QStringList lines{in + QStringLiteral("if (count tabs of destinationWindow) < %1 then return \"0\"").arg(number),
                      in + QStringLiteral("set expectedTargetTitle to ") + safariMoveLiteral(target.title),
                      in + QStringLiteral("set targetTab to tab %1 of destinationWindow").arg(number),
                      in + QStringLiteral("if (name of targetTab as text) is not expectedTargetTitle then return \"0\"")};
    if (hasAddress(target.url)) {
        lines += safariReadURL(QStringLiteral("targetURL"), QStringLiteral("targetTab"), in);
        lines << in + QStringLiteral("if targetURL is not %1 then return \"0\"").arg(safariMoveLiteral(*target.url));
        lines += safariCountIdentity(QStringLiteral("targetIdentityMatchCount"), QStringLiteral("destinationWindow"),
                                     QStringLiteral("expectedTargetTitle"), QStringLiteral("targetURL"), in);
    } else {
        lines += safariCountTitle(QStringLiteral("targetTitleMatchCount"), QStringLiteral("destinationWindow"),
                                  QStringLiteral("expectedTargetTitle"), in);
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<ScriptRequest> SafariTabMoveService::moveRequest(const BrowserAccessibilityTabMoveRequest& request)
{
    if (!isSafariExactly(request.destinationWindow.bundleIdentifier) || request.source.index < 0 || request.destinationIndex < 0)
        return std::nullopt;
    QString placement;
    const auto statement = moveStatement(request, &placement);
    if (!statement)
        return std::nullopt;

    const auto& source = request.source;
    const int sourceNumber = source.index + 1;
    const int expectedNumber = request.destinationIndex + 1;
    const bool sameWindow = source.windowID == request.destinationWindow.id;
    const QString& in = safariIndent;
    QStringList body{
        in + QStringLiteral("set sourceWindow to first window whose id is ") + QString::number(source.windowID),
        in + QStringLiteral("set destinationWindow to first window whose id is ") + QString::number(request.destinationWindow.id),
        in + QStringLiteral("if (count tabs of sourceWindow) < %1 then return \"0\"").arg(sourceNumber),
        in + QStringLiteral("set expectedSourceTitle to ") + safariMoveLiteral(source.title),
        in + QStringLiteral("set sourceTab to tab %1 of sourceWindow").arg(sourceNumber),
        in + QStringLiteral("if (name of sourceTab as text) is not expectedSourceTitle then return \"0\"")};
    body += safariReadURL(QStringLiteral("sourceURL"), QStringLiteral("sourceTab"), in);
    QVariantMap parameters{{QStringLiteral("sourceWindowID"), qint64(source.windowID)},
                           {QStringLiteral("destinationWindowID"), qint64(request.destinationWindow.id)},
                           {QStringLiteral("sourceTabNumber"), sourceNumber},
                           {QStringLiteral("expectedTabNumber"), expectedNumber},
                           {QStringLiteral("expectedSourceTitle"), ScriptLiteral::lineBreaksAsSpaces(source.title)},
                           {QStringLiteral("placement"), placement}};
    if (hasAddress(source.url)) {
        body << in + QStringLiteral("if sourceURL is not %1 then return \"0\"").arg(safariMoveLiteral(*source.url));
        body += safariCountIdentity(QStringLiteral("sourceIdentityMatchCount"), QStringLiteral("sourceWindow"),
                                    QStringLiteral("expectedSourceTitle"), QStringLiteral("sourceURL"), in);
        parameters.insert(QStringLiteral("sourceURL"), ScriptLiteral::lineBreaksAsSpaces(*source.url));
    } else {
        body += safariCountTitle(QStringLiteral("sourceTitleMatchCount"), QStringLiteral("sourceWindow"),
                                 QStringLiteral("expectedSourceTitle"), in);
    }
    body << in + QStringLiteral("set oldDestinationCount to count tabs of destinationWindow");
    if (const QString targetLines = targetValidationScript(request); !targetLines.isEmpty()) {
        body << targetLines;
        const auto& target = *request.target;
        parameters.insert(QStringLiteral("targetTabNumber"), target.index + 1);
        parameters.insert(QStringLiteral("expectedTargetTitle"), ScriptLiteral::lineBreaksAsSpaces(target.title));
        if (hasAddress(target.url))
            parameters.insert(QStringLiteral("targetURL"), ScriptLiteral::lineBreaksAsSpaces(*target.url));
    }
    // From here on the tab may have moved: a failed check answers "2", never "0".
    body << in + *statement << in + QStringLiteral("set didMove to true")
         << in
                + QStringLiteral("if (count tabs of destinationWindow) is not %1 then return \"2\"")
                      .arg(sameWindow ? QStringLiteral("oldDestinationCount") : QStringLiteral("(oldDestinationCount + 1)"))
         << in + QStringLiteral("if (count tabs of destinationWindow) < %1 then return \"2\"").arg(expectedNumber)
         << in + QStringLiteral("set didVerifyMovedTab to false")
         << in + QStringLiteral("repeat %1 times").arg(landingChecks)
         << in + QStringLiteral("\tset movedTab to tab %1 of destinationWindow").arg(expectedNumber);
    body += safariReadURL(QStringLiteral("movedURL"), QStringLiteral("movedTab"), in + QLatin1Char('\t'));
    body << in + QStringLiteral("\tif (name of movedTab as text) is expectedSourceTitle and movedURL is sourceURL then")
         << in + QStringLiteral("\t\tset didVerifyMovedTab to true") << in + QStringLiteral("\t\texit repeat")
         << in + QStringLiteral("\tend if") << in + QStringLiteral("\tdelay %1").arg(landingCheckDelaySeconds)
         << in + QStringLiteral("end repeat")
         << in + QStringLiteral("if didVerifyMovedTab is false then return \"2\"") << in + QStringLiteral("return \"1\"");
    return ScriptRequest{bundleIdentifier, platform::ScriptLanguage::AppleScript, safariScript(body, true),
                         platform::ScriptOperation::safariMoveTab, std::move(parameters), scriptTimeout};
}

bool SafariTabMoveService::succeeded(const ScriptResult& result)
{
    return result && result->trimmed() == movedAnswer;
}

SafariTabMoveOutcome SafariTabMoveService::moveOutcome(const ScriptResult& result)
{
    if (!result)
        return result.error().kind == platform::ScriptErrorKind::TimedOut ? SafariTabMoveOutcome::unverified
                                                                          : SafariTabMoveOutcome::declined;
    const QString answer = result->trimmed();
    if (answer == movedAnswer)
        return SafariTabMoveOutcome::moved;
    if (answer == unverifiedAnswer)
        return SafariTabMoveOutcome::unverified;
    return SafariTabMoveOutcome::declined;
}

bool SafariTabMoveService::close(const GenericTabInfo& tab)
{
    const auto request = closeRequest(tab);
    return request && succeeded(m_runner(*request));
}

SafariTabMoveOutcome SafariTabMoveService::move(const BrowserAccessibilityTabMoveRequest& request)
{
    const auto script = moveRequest(request);
    if (!script)
        return SafariTabMoveOutcome::declined;
    return moveOutcome(m_runner(*script));
}

ScriptResult SafariTabMoveService::runAppleScript(platform::ScriptRunner& runner, ScriptRequest request)
{
    if (!request.timeout || *request.timeout > scriptTimeout)
        request.timeout = scriptTimeout;
    return QCoro::waitFor(runner.run(std::move(request)));
}

} // namespace quaymark
