#include "Services/Browsers/Dia/DiagnosticLogExporter.hpp"

#include "Diagnostics/DiagnosticLogRedactor.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/Platform.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Foundation/NativePath.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <cstdio>

namespace quaymark {

namespace {

const QByteArray truncationNotice = QByteArrayLiteral("\n[Older log entries were omitted to keep this file under 5 MB.]\n");

QByteArray header(const DiagnosticEnvironmentSnapshot& metadata)
{
    QStringList permissionLines;
    for (auto it = metadata.permissions.cbegin(); it != metadata.permissions.cend(); ++it)
        permissionLines << it.key() + QLatin1Char('=') + (it.value().isEmpty() ? QStringLiteral("unknown") : it.value());
    const QStringList lines{
        QStringLiteral("# Quaymark Diagnostic Log"),
        QStringLiteral("# Generated at: ") + metadata.generatedAt.toUTC().toString(Qt::ISODate),
        QStringLiteral("# App version: ") + metadata.appVersion,
        QStringLiteral("# Build: ") + metadata.buildNumber,
        QStringLiteral("# ")
            + (metadata.operatingSystemName.isEmpty() ? QStringLiteral("System") : metadata.operatingSystemName)
            + QStringLiteral(": ") + metadata.operatingSystem,
        QStringLiteral("# Architecture: ") + metadata.architecture,
        QStringLiteral("# Locale: ") + metadata.localeIdentifier,
        QStringLiteral("# Log window: last 24 hours"),
        QStringLiteral("# Privacy: URLs, email addresses, and local paths are redacted"),
        QStringLiteral("## Permission snapshot"),
        permissionLines.isEmpty() ? QStringLiteral("none") : permissionLines.join(QLatin1Char('\n')),
        QStringLiteral("## Diagnostic log"),
    };
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

SerialQueue& exportQueue()
{
    static SerialQueue queue(QStringLiteral("com.quaymark.diagnostics.export"));
    return queue;
}

} // namespace

QString describe(DiagnosticLogExportError error)
{
    switch (error) {
    case DiagnosticLogExportError::writeFailed:
        return QStringLiteral("The diagnostic log file could not be written.");
    }
    return {};
}

DiagnosticEnvironmentSnapshot DiagnosticEnvironmentSnapshot::describingThisBuild(const QDateTime& now)
{
    DiagnosticEnvironmentSnapshot snapshot;
    const QString version = QCoreApplication::applicationVersion();
    snapshot.appVersion = version.isEmpty() ? QStringLiteral(QUAYMARK_VERSION) : version;
#ifdef QUAYMARK_BUILD_NUMBER
    snapshot.buildNumber = QStringLiteral(QUAYMARK_BUILD_NUMBER);
#else
    snapshot.buildNumber = QStringLiteral("unknown");
#endif
    snapshot.operatingSystemName = currentOperatingSystemName();
    snapshot.operatingSystem = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ")
        + QSysInfo::kernelVersion() + QLatin1Char(')');
    // The architecture this program was built for, which is the one it runs as.
    snapshot.architecture = QSysInfo::buildCpuArchitecture();
    snapshot.localeIdentifier = QLocale::system().name();
    snapshot.generatedAt = now.toUTC();
    return snapshot;
}

QString DiagnosticEnvironmentSnapshot::currentOperatingSystemName()
{
    const QString product = QSysInfo::productType();
    if (product == QLatin1String("macos") || product == QLatin1String("osx"))
        return QStringLiteral("macOS");
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("freebsd"))
        return QStringLiteral("FreeBSD");
    return kernel.isEmpty() ? QStringLiteral("System") : kernel;
}

TCCPermissionStatus DiagnosticEnvironmentSnapshot::appBackgroundActivityStatus(bool privilegedHelperUnresponsive)
{
    return privilegedHelperUnresponsive ? TCCPermissionStatus::denied : TCCPermissionStatus::allowed;
}

DiagnosticEnvironmentSnapshot DiagnosticEnvironmentSnapshot::current(const DiagnosticPermissionSources& sources,
                                                                   const QDateTime& now)
{
    using TCCPermissionStatuses::statusWord;
    const platform::Permissions* permissions = sources.permissions;
    DiagnosticEnvironmentSnapshot snapshot = describingThisBuild(now);
    const bool trusted = permissions
        && permissions->status(platform::PrivacyPermission::Accessibility) == platform::PermissionStatus::Allowed;
    const TCCPermissionStatus chrome = permissions
        ? toTCCPermissionStatus(permissions->automationStatus(QStringLiteral("com.google.Chrome")))
        : TCCPermissionStatus::unknown;
    QString effective;
    switch (sources.fullDiskAccess.effectiveState) {
    case FullDiskAccessEffectiveState::unavailable: effective = QStringLiteral("unavailable"); break;
    case FullDiskAccessEffectiveState::needsRestart: effective = QStringLiteral("needs_restart"); break;
    case FullDiskAccessEffectiveState::effective: effective = QStringLiteral("effective"); break;
    }
    snapshot.permissions = {
        {QStringLiteral("accessibility"), trusted ? QStringLiteral("allowed") : QStringLiteral("denied")},
        {QStringLiteral("app_background_activity"),
         statusWord(appBackgroundActivityStatus(sources.privilegedHelperUnresponsive))},
        {QStringLiteral("chrome_automation"), statusWord(chrome)},
        {QStringLiteral("full_disk_access"), statusWord(toTCCPermissionStatus(sources.fullDiskAccess.systemStatus))},
        {QStringLiteral("full_disk_access_effective"), effective},
        {QStringLiteral("screen_recording"), statusWord(ScreenRecordingSystemReader::currentStatus(permissions))},
    };
    return snapshot;
}

DiagnosticEnvironmentSnapshot DiagnosticEnvironmentSnapshot::current()
{
    DiagnosticPermissionSources sources;
    sources.permissions = platform::Platform::shared().permissions.get();
    sources.fullDiskAccess = FullDiskAccessSnapshotStore::shared().snapshot();
    sources.privilegedHelperUnresponsive =
        QuaymarkRuntimeStore::shared().value(QStringLiteral("Quaymark.appTrashHelperUnresponsive"), false);
    return current(sources);
}

QCoro::Task<std::expected<DiagnosticLogExportResult, DiagnosticLogExportError>>
DiagnosticLogExporter::exportLog(QString destination, DiagnosticEnvironmentSnapshot metadata) const
{
    const QString home = QuaymarkDiagnostics::homeDirectory();
    DiagnosticLogStore* store = &m_store;
    auto future = exportQueue().submit([store, destination, metadata, home] {
        return DiagnosticLogExporter(*store).exportLogBlocking(destination, metadata, home);
    });
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    auto result = co_await future;
    co_return result;
}

std::expected<DiagnosticLogExportResult, DiagnosticLogExportError>
DiagnosticLogExporter::exportLogBlocking(const QString& destination, const DiagnosticEnvironmentSnapshot& metadata,
                                         const QString& homeDirectory) const
{
    const DiagnosticLogSnapshot snapshot = m_store.snapshot();
    const QByteArray logOutput = (snapshot.persistentEntries + snapshot.ephemeralEntries).join(QLatin1Char('\n')).toUtf8();
    const Document document = renderDocument(metadata, logOutput, homeDirectory);
    if (auto written = writeAtomically(document.bytes, destination); !written)
        return std::unexpected(written.error());
    return DiagnosticLogExportResult{destination, document.didTruncate};
}

DiagnosticLogExporter::Document DiagnosticLogExporter::renderDocument(const DiagnosticEnvironmentSnapshot& metadata,
                                                                      const QByteArray& logOutput,
                                                                      const QString& homeDirectory)
{
    const QByteArray head = header(metadata);
    QByteArray log = DiagnosticLogRedactor::redact(QString::fromUtf8(logOutput), homeDirectory).toUtf8();
    if (log.isEmpty())
        log = QByteArrayLiteral("(No cached diagnostic entries.)");

    const qsizetype wholeSize = head.size() + 1 + log.size() + 1;
    if (wholeSize <= maximumDocumentBytes)
        return {head + '\n' + log + '\n', false};

    const QByteArray prefix = head + truncationNotice;
    const qsizetype budget = std::max<qsizetype>(0, maximumDocumentBytes - prefix.size());
    qsizetype from = std::max<qsizetype>(0, log.size() - budget);
    // Start on a whole character: a replacement character would push the file past its cap.
    while (from < log.size() && isContinuationByte(log[from]))
        ++from;
    return {prefix + log.mid(from), true};
}

std::expected<void, DiagnosticLogExportError> DiagnosticLogExporter::writeAtomically(const QByteArray& bytes,
                                                                                       const QString& destination)
{
    const QFileInfo target(destination);
    const QString temporary = target.dir().filePath(QLatin1Char('.') + target.fileName() + QLatin1Char('.')
                                                    + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                                    + QStringLiteral(".tmp"));
    bool ok = false;
    {
        QFile file(temporary);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ok = file.write(bytes) == bytes.size() && file.flush();
            file.close();
            ok = ok && file.error() == QFileDevice::NoError;
        }
    }
    // rename(2) replaces an existing destination in one step, or moves the file into place.
    if (ok)
        ok = std::rename(NativePath::toNative(temporary).constData(), NativePath::toNative(target.absoluteFilePath()).constData()) == 0;
    QFile::remove(temporary);
    if (!ok)
        return std::unexpected(DiagnosticLogExportError::writeFailed);
    return {};
}

QString DiagnosticLogExporter::suggestedFilename(const QDateTime& now)
{
    return QStringLiteral("Quaymark-Diagnostics-") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".log");
}

} // namespace quaymark
