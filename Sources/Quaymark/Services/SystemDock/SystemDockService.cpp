#include "Services/SystemDock/SystemDockService.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace quaymark {

namespace {

const QString autohidePreference = QStringLiteral("autohide");
const QString delayPreference = QStringLiteral("autohide-delay");
const QString modifierPreference = QStringLiteral("autohide-time-modifier");

QString dockDomainName()
{
    return QLatin1String(SystemDockService::dockDomain);
}

// An empty file made here and nowhere else: an existing name (or a link planted there) fails.
bool createHandoffMarker(const QString& path)
{
    const int fd = ::open(NativePath::toNative(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

SystemDockService::SystemDockService(Environment environment)
    : m_environment(std::move(environment))
{
}

std::optional<bool> SystemDockService::parseBool(const QString& output)
{
    const QString text = output.trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no"))
        return false;
    return std::nullopt;
}

std::optional<double> SystemDockService::parseDouble(const QString& output)
{
    bool ok = false;
    const double value = output.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

SystemDockService::RunResult SystemDockService::run(const QString& program, const QStringList& arguments) const
{
    if (program.isEmpty())
        return {};
    ProcessRequest request{program, arguments, m_environment.commandTimeout};
    request.environment = m_environment.toolEnvironment;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result)
        return {};
    return {result->exitCode, QString::fromUtf8(result->standardOutput)};
}

SystemDockService::RunResult SystemDockService::runTool(const QStringList& arguments) const
{
    return run(m_environment.tools.preferenceTool, arguments);
}

void SystemDockService::restartDock() const
{
    (void)run(m_environment.tools.restartProgram, {m_environment.tools.restartArgument});
}

std::optional<bool> SystemDockService::readBool(const QString& key) const
{
    const RunResult result = runTool({QStringLiteral("read"), dockDomainName(), key});
    return result.status == 0 ? parseBool(result.output) : std::nullopt;
}

std::optional<double> SystemDockService::readDouble(const QString& key) const
{
    const RunResult result = runTool({QStringLiteral("read"), dockDomainName(), key});
    return result.status == 0 ? parseDouble(result.output) : std::nullopt;
}

bool SystemDockService::deleteIfPresent(const QString& key) const
{
    if (runTool({QStringLiteral("read"), dockDomainName(), key}).status != 0)
        return true;
    return runTool({QStringLiteral("delete"), dockDomainName(), key}).status == 0;
}

bool SystemDockService::writeOptionalBool(std::optional<bool> value, const QString& key) const
{
    if (!value)
        return deleteIfPresent(key);
    return runTool({QStringLiteral("write"), dockDomainName(), key, QStringLiteral("-bool"), *value ? QStringLiteral("true") : QStringLiteral("false")})
               .status
           == 0;
}

bool SystemDockService::writeOptionalDouble(std::optional<double> value, const QString& key) const
{
    if (!value)
        return deleteIfPresent(key);
    return runTool({QStringLiteral("write"), dockDomainName(), key, QStringLiteral("-float"), SystemDockWatchdog::numberText(*value)}).status == 0;
}

std::optional<DockSettingsBackup> SystemDockService::loadBackup() const
{
    if (!m_environment.runtime)
        return std::nullopt;
    const std::optional<QByteArray> bytes = m_environment.runtime->data(QLatin1String(backupKey));
    if (!bytes)
        return std::nullopt;
    return DockSettingsBackup::fromJson(*bytes);
}

std::optional<DockSettingsBackup> SystemDockService::currentOrStoredBackup() const
{
    if (auto stored = loadBackup())
        return stored;
    // No tool: the current values cannot be read, and "absent" would delete the user's own.
    if (m_environment.tools.preferenceTool.isEmpty())
        return std::nullopt;
    return DockSettingsBackup{readBool(autohidePreference), readDouble(delayPreference), readDouble(modifierPreference)};
}

bool SystemDockService::storeBackup(const DockSettingsBackup& backup)
{
    if (!m_environment.runtime)
        return false;
    m_environment.runtime->setData(backup.toJson(), QLatin1String(backupKey));
    return true;
}

bool SystemDockService::startWatchdog(const DockSettingsBackup& backup)
{
    if (m_watchdog)
        return true;
    if (m_environment.tools.preferenceTool.isEmpty())
        return false;
    auto started = DetachedWatchdogProcess::start(
        m_environment.shell, SystemDockWatchdog::shellArguments(dockDomainName(), backup, m_environment.tools, m_environment.handoffRounds), m_environment.toolEnvironment);
    if (!started)
        return false;
    m_watchdog.emplace(std::move(*started));
    return true;
}

bool SystemDockService::sendToWatchdog(const QByteArray& line)
{
    return m_watchdog && m_watchdog->write(line);
}

void SystemDockService::closeWatchdog()
{
    m_watchdog.reset();
}

bool SystemDockService::disableSystemDock()
{
    const auto backup = currentOrStoredBackup();
    if (!backup || !storeBackup(*backup))
        return false;
    if (!startWatchdog(*backup))
        return false;
    // All three run, whatever the first give.
    const bool hidden = runTool({QStringLiteral("write"), dockDomainName(), autohidePreference, QStringLiteral("-bool"), QStringLiteral("true")}).status == 0;
    const bool delayed = runTool({QStringLiteral("write"), dockDomainName(), delayPreference, QStringLiteral("-float"), QStringLiteral("1000")}).status == 0;
    const bool instant = runTool({QStringLiteral("write"), dockDomainName(), modifierPreference, QStringLiteral("-float"), QStringLiteral("0")}).status == 0;
    if (hidden && delayed && instant) {
        restartDock();
        return true;
    }
    (void)restoreSystemDock();
    return false;
}

bool SystemDockService::restoreSystemDock()
{
    if (const auto backup = loadBackup()) {
        const bool flag = writeOptionalBool(backup->autohide, autohidePreference);
        const bool delay = writeOptionalDouble(backup->autohideDelay, delayPreference);
        const bool modifier = writeOptionalDouble(backup->autohideTimeModifier, modifierPreference);
        if (!flag || !delay || !modifier)
            return false;
        m_environment.runtime->removeValue(QLatin1String(backupKey));
        restartDock();
        (void)sendToWatchdog(SystemDockWatchdog::restoredLine());
    }
    closeWatchdog();
    return true;
}

QString SystemDockService::handoffPath(const QUuid& identifier) const
{
    if (m_environment.markerFolder.isEmpty())
        return {};
    return m_environment.markerFolder + QLatin1Char('/') + QLatin1String(handoffPrefix) + identifier.toString(QUuid::WithoutBraces);
}

void SystemDockService::prepareForRestart()
{
    if (m_isRestarting || !m_watchdog || !m_environment.runtime || !loadBackup())
        return;
    const QUuid identifier = m_environment.handoffIdentifier ? m_environment.handoffIdentifier() : QUuid::createUuid();
    const QString marker = handoffPath(identifier);
    const auto line = SystemDockWatchdog::restartLine(marker);
    if (!line || !createHandoffMarker(marker))
        return;
    m_environment.runtime->set(identifier.toString(QUuid::WithoutBraces), QLatin1String(handoffKey));
    if (QFile::exists(marker) && sendToWatchdog(*line)) {
        m_isRestarting = true;
        return;
    }
    QFile::remove(marker);
    m_environment.runtime->removeValue(QLatin1String(handoffKey));
}

void SystemDockService::protectOnLaunch(bool isDisabled)
{
    if (!isDisabled) {
        if (loadBackup())
            (void)restoreSystemDock();
        return;
    }
    const auto backup = currentOrStoredBackup();
    if (!backup || !storeBackup(*backup))
        return;
    if (!startWatchdog(*backup))
        return;
    if (m_environment.runtime) {
        const QString text = m_environment.runtime->value(QLatin1String(handoffKey), QString());
        const QUuid identifier(text);
        if (!identifier.isNull()) {
            if (const QString marker = handoffPath(identifier); !marker.isEmpty())
                QFile::remove(marker);
            m_environment.runtime->removeValue(QLatin1String(handoffKey));
        }
    }
    (void)disableSystemDock();
}

void SystemDockService::applicationWillTerminate()
{
    if (!m_isRestarting)
        (void)restoreSystemDock();
    // After a failed restore the watchdog reads end of input and restores from its own arguments;
    // after a handoff it already waits on the marker.
    closeWatchdog();
}

} // namespace quaymark
