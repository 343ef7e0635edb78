#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include "Platform/System/SystemLog.hpp"
#include "Diagnostics/DiagnosticLogRedactor.hpp"

#include <QDir>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace quaymark {

namespace {

std::atomic<platform::SystemLog*> installedSystemLog{nullptr};
// Held shared while a line goes to the installed system log, alone while it is replaced: once an
// install returns, no thread still writes to what it replaced.
std::shared_mutex installedLock;

platform::SystemLogType systemLogType(DiagnosticLevel level)
{
    switch (level) {
    case DiagnosticLevel::Info:
        return platform::SystemLogType::Info;
    case DiagnosticLevel::Debug:
        return platform::SystemLogType::Debug;
    case DiagnosticLevel::Error:
        return platform::SystemLogType::Error;
    }
    return platform::SystemLogType::Info;
}

} // namespace

void QuaymarkDiagnostics::prepare()
{
    store().prepare();
}

void QuaymarkDiagnostics::info(const QString& message)
{
    log(DiagnosticLevel::Info, message);
}

void QuaymarkDiagnostics::debug(const QString& message)
{
    log(DiagnosticLevel::Debug, message);
}

void QuaymarkDiagnostics::error(const QString& message)
{
    log(DiagnosticLevel::Error, message);
}

void QuaymarkDiagnostics::log(DiagnosticLevel level, const QString& message)
{
    const QString redacted = DiagnosticLogRedactor::redact(message, homeDirectory());
    std::shared_lock lock(installedLock);
    store().append(level, redacted);
    platform::SystemLog* systemLog = installedSystemLog.load(std::memory_order_acquire);
    const auto type = systemLogType(level);
    if (systemLog && systemLog->isEnabled(type))
        systemLog->write(type, QLatin1String(category), redacted);
}

void QuaymarkDiagnostics::flush()
{
    store().flush();
}

DiagnosticLogStore& QuaymarkDiagnostics::store()
{
    return DiagnosticLogStore::shared();
}

void QuaymarkDiagnostics::installSystemLog(platform::SystemLog* systemLog)
{
    std::unique_lock lock(installedLock);
    installedSystemLog.store(systemLog, std::memory_order_release);
}

QString QuaymarkDiagnostics::homeDirectory()
{
    // A home of "/" (no HOME set) would turn every slash into a marker: treat it as none.
    static const QString home = [] {
        const QString path = QDir::homePath();
        return path == QLatin1String("/") ? QString() : path;
    }();
    return home;
}

} // namespace quaymark
