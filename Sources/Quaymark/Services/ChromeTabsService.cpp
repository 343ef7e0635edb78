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

} // namespace quaymark
