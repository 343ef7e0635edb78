#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"

#include <QJsonDocument>
#include <QJsonObject>


namespace quaymark::platform {

namespace {
// What the interpreter answers when an Apple Event gets no reply within its own limit.
constexpr int appleEventTimedOut = -1712;
constexpr int notAuthorized = -1743;
constexpr int applicationNotFound = -2700;
const QString systemEventsBundle = QStringLiteral("com.apple.systemevents");

ScriptError executionError(int code, const QString& text)
{
    return ScriptError{ScriptErrorKind::ExitStatus, 1, QStringLiteral("execution error: %1 (%2)").arg(text).arg(code)};
}
} // namespace

SimulatedScriptRunner::SimulatedScriptRunner(SimulatedDesktop& desktop) : m_desktop(desktop)
{
    registerChromiumScriptOperations(*this);
    registerChromiumTabIdentityScriptOperations(*this);
    registerChromiumMediaScriptOperations(*this);
    registerChromiumPlaybackScriptOperations(*this);
    registerChromiumActionScriptOperations(*this);
    registerChromeTabMoveScriptOperations(*this);
    registerFinderScriptOperations(*this);
    registerJavaScriptAccessScriptOperations(*this);
    registerDiaScriptOperations(*this);
    registerSafariScriptOperations(*this);
    registerSystemEventsScriptOperations(*this);
}

void SimulatedScriptRunner::registerOperation(const QString& name, Operation operation)
{
    const auto guard = m_desktop.lock();
    m_operations.insert(name, std::move(operation));
}

void SimulatedScriptRunner::markReadOnly(const QString& name)
{
    const auto guard = m_desktop.lock();
    m_readOnlyOperations.insert(name);
}

void SimulatedScriptRunner::setUnresponsive(const QString& bundleIdentifier, bool unresponsive)
{
    const auto guard = m_desktop.lock();
    m_keptAnswers.clear();
    m_settingsGeneration.fetch_add(1, std::memory_order_acq_rel);
    if (unresponsive)
        m_unresponsive.insert(bundleIdentifier);
    else
        m_unresponsive.remove(bundleIdentifier);
}

std::optional<quint64> SimulatedScriptRunner::answerGeneration(const QString& operation) const
{
    const auto guard = m_desktop.lock();
    if (!m_readOnlyOperations.contains(operation))
        return std::nullopt;
    // Both only grow: their sum moves whenever either does.
    return m_desktop.changeGeneration() + m_settingsGeneration.load(std::memory_order_acquire);
}

qsizetype SimulatedScriptRunner::recordedBytes(const ScriptRequest& request)
{
    qsizetype characters = request.source.size() + request.operation.size() + request.targetBundleIdentifier.size();
    for (const QString& argument : request.arguments)
        characters += argument.size();
    for (auto it = request.parameters.cbegin(); it != request.parameters.cend(); ++it)
        characters += it.key().size() + it.value().toString().size();
    return characters * qsizetype(sizeof(QChar));
}

void SimulatedScriptRunner::clearRequests()
{
    const auto guard = m_desktop.lock();
    m_requests.clear();
}

void SimulatedScriptRunner::setFailingStep(const QString& operation, std::optional<QString> step)
{
    const auto guard = m_desktop.lock();
    m_keptAnswers.clear();
    m_settingsGeneration.fetch_add(1, std::memory_order_acq_rel);
    if (step)
        m_failingSteps.insert(operation, *step);
    else
        m_failingSteps.remove(operation);
}

bool SimulatedScriptRunner::failsAt(const QString& operation, const QString& step) const
{
    const auto guard = m_desktop.lock();
    const auto found = m_failingSteps.constFind(operation);
    return found != m_failingSteps.cend() && *found == step;
}

QCoro::Task<ScriptResult> SimulatedScriptRunner::run(ScriptRequest request)
{
    bool hangs = false;
    {
        const auto guard = m_desktop.lock();
        m_requests.append(request);
        if (!m_operations.contains(request.operation))
            co_return std::unexpected(ScriptError{ScriptErrorKind::UnsupportedOperation, 1,
                                                  QStringLiteral("the simulated desktop cannot perform \"%1\"").arg(request.operation)});
        const auto* target = m_desktop.installedApplication(request.targetBundleIdentifier);
        // The interpreter's own commands (no target) and System Events are parts of the system:
        // always there, started by the script when needed.
        const bool isSystemPart = request.targetBundleIdentifier.isEmpty() || request.targetBundleIdentifier == systemEventsBundle;
        if (!target && !isSystemPart)
            co_return std::unexpected(executionError(applicationNotFound, QStringLiteral("Error: Application can't be found.")));
        if (!target && request.targetBundleIdentifier == systemEventsBundle) {
            const auto status = m_desktop.permissions().automationStatus(systemEventsBundle);
            if (status == PermissionStatus::Denied)
                co_return std::unexpected(executionError(notAuthorized, QStringLiteral("Not authorized to send Apple events to System Events.")));
            if (status != PermissionStatus::Allowed)
                m_desktop.setAutomationPermission(systemEventsBundle, PermissionStatus::Allowed);
        }
        // Scripts ask whether their target runs before sending it anything; only a running target
        // is asked for permission and can keep the script waiting.
        if (target && target->isRunning) {
            const auto status = m_desktop.permissions().automationStatus(request.targetBundleIdentifier);
            if (status == PermissionStatus::Denied)
                co_return std::unexpected(executionError(
                    notAuthorized, QStringLiteral("Not authorized to send Apple events to %1.").arg(target->info.name)));
            if (status != PermissionStatus::Allowed) // the system asks the user, who agrees
                m_desktop.setAutomationPermission(request.targetBundleIdentifier, PermissionStatus::Allowed);
            hangs = m_unresponsive.contains(request.targetBundleIdentifier);
        }
    }
    if (hangs) {
        if (!request.timeout)
            co_return std::unexpected(executionError(appleEventTimedOut, QStringLiteral("AppleEvent timed out.")));
        co_await m_desktop.scheduler().delay(*request.timeout);
        co_return std::unexpected(ScriptError{ScriptErrorKind::TimedOut, -1, QStringLiteral("the script ran past its time-out")});
    }
    const auto guard = m_desktop.lock();
    if (!m_readOnlyOperations.contains(request.operation))
        co_return m_operations.value(request.operation)(m_desktop, request);
    // Read under the lock: a change holds it between its two steps of the generation.
    const quint64 generation = m_desktop.changeGeneration();
    QString key = request.operation + QLatin1Char('\n') + request.targetBundleIdentifier + QLatin1Char('\n') + request.source +
                  QLatin1Char('\n') + request.arguments.join(QLatin1Char('\n'));
    if (!request.parameters.isEmpty())
        key += QLatin1Char('\n') + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(request.parameters)).toJson(QJsonDocument::Compact));
    if (const auto kept = m_keptAnswers.constFind(key); kept != m_keptAnswers.cend() && kept->generation == generation) {
        ++m_repeatedAnswers;
        co_return kept->result;
    }
    ScriptResult result = m_operations.value(request.operation)(m_desktop, request);
    if (m_keptAnswers.size() >= keptAnswerLimit)
        m_keptAnswers.clear();
    m_keptAnswers.insert(key, KeptAnswer{generation, result});
    co_return result;
}

} // namespace quaymark::platform
