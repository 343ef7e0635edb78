#include "Services/ChromeTabsService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/ScriptRunner.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

ChromeTabsService::ChromeTabsService(std::shared_ptr<platform::ScriptRunner> runner) : m_runner(std::move(runner)) {}

std::optional<QString> ChromeTabsService::runOsascript(platform::ScriptLanguage language, const QString& script,
                                                       const QString& operation, const QVariantMap& parameters,
                                                       std::optional<Duration> timeout,
                                                       const QString& targetBundleIdentifier) const
{
    if (!m_runner)
        return std::nullopt;
    platform::ScriptRequest request{targetBundleIdentifier, language, script, operation, parameters,
                                    timeout.value_or(defaultScriptTimeout)};
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    if (!result) {
        QuaymarkDiagnostics::error(QStringLiteral("Chrome osascript failed status=%1").arg(result.error().status));
        return std::nullopt;
    }
    QString output = *result;
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

bool ChromeTabsService::isValidWindowID(const QString& chromeWindowID)
{
    if (chromeWindowID.isEmpty())
        return false;
    qsizetype digitsFrom = 0;
    if (chromeWindowID.front() == QLatin1Char('+') || chromeWindowID.front() == QLatin1Char('-'))
        digitsFrom = 1;
    if (digitsFrom == chromeWindowID.size())
        return false;
    for (qsizetype i = digitsFrom; i < chromeWindowID.size(); ++i)
        if (chromeWindowID.at(i) < QLatin1Char('0') || chromeWindowID.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    chromeWindowID.toLongLong(&ok, 10);
    return ok;
}

bool ChromeTabsService::answeredSuccess(const std::optional<QString>& answer)
{
    return answer && answer->trimmed() == QStringLiteral("1");
}

QString ChromeTabsService::jxaActionScript(const QString& body)
{
    static const QStringList head = {
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("const findWindow = windowID => {"),
        QStringLiteral("  const matches = chrome.windows().filter(window => String(window.id()) === windowID);"),
        QStringLiteral("  return matches.length === 1 ? matches[0] : null;"),
        QStringLiteral("};"),
        QStringLiteral("const tabIndexForID = (targetWindow, tabID) =>"),
        QStringLiteral("  targetWindow.tabs.id().map(String).indexOf(tabID) + 1;"),
        QStringLiteral("(() => {"),
        QStringLiteral("  try {"),
    };
    static const QStringList tail = {
        QStringLiteral("  } catch (error) {"),
        QStringLiteral("    return \"0\";"),
        QStringLiteral("  }"),
        QStringLiteral("})();"),
    };
    QStringList lines = head;
    if (!body.isEmpty())
        lines << body;
    lines << tail;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ChromeTabsService::runJXAAction(const QString& body, const QString& operation,
                                                       const QVariantMap& parameters, std::optional<Duration> timeout) const
{
    const auto answer = runOsascript(platform::ScriptLanguage::JavaScript, jxaActionScript(body), operation, parameters, timeout);
    if (!answer)
        return std::nullopt;
    return answer->trimmed();
}

} // namespace quaymark
