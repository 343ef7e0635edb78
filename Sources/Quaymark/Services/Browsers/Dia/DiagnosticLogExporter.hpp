#pragma once

#include "Diagnostics/DiagnosticLogStore.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quaymark {

namespace platform {
class Permissions;
}

// What the export's permission lines are read from.
struct DiagnosticPermissionSources {
    const platform::Permissions* permissions = nullptr; // accessibility, automation, screen recording
    FullDiskAccessSnapshot fullDiskAccess = FullDiskAccessSnapshot::unavailable();
    bool privilegedHelperUnresponsive = false; // the runtime flag "Quaymark.appTrashHelperUnresponsive"
};

// The running program as the export's header describes it.
struct DiagnosticEnvironmentSnapshot {
    QString appVersion;
    QString buildNumber;
    QString operatingSystemName; // "Linux", "macOS", ...
    QString operatingSystem;     // its product name and version
    QString architecture;
    QString localeIdentifier;
    QMap<QString, QString> permissions; // key to status word, written in key order
    QDateTime generatedAt;

    bool operator==(const DiagnosticEnvironmentSnapshot&) const = default;

    // Everything but the permissions, read from the running build; generatedAt is now.
    static DiagnosticEnvironmentSnapshot describingThisBuild(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // This build with its six permission entries, read without prompting (unknown, and
    // accessibility denied, without permissions to ask). Main thread.
    static DiagnosticEnvironmentSnapshot current(const DiagnosticPermissionSources& sources,
                                                 const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The same from the shared platform, Full Disk Access store and runtime store.
    static DiagnosticEnvironmentSnapshot current();

    // Background activity of the privileged helper. Nothing on this system has to approve a
    // background helper, so it counts as allowed until the helper was found not answering.
    static TCCPermissionStatus appBackgroundActivityStatus(bool privilegedHelperUnresponsive);
    // The name of the system this runs on.
    static QString currentOperatingSystemName();
};

struct DiagnosticLogExportResult {
    QString filePath;
    bool didTruncate = false;
    bool operator==(const DiagnosticLogExportResult&) const = default;
};

enum class DiagnosticLogExportError { writeFailed };

QString describe(DiagnosticLogExportError error);

// Writes the diagnostic log, redacted once more and capped at 5 MiB, with an environment and
// permission header, into one file the user chose.
class DiagnosticLogExporter {
public:
    static constexpr qsizetype maximumDocumentBytes = 5 * 1024 * 1024;

    explicit DiagnosticLogExporter(DiagnosticLogStore& store) : m_store(store) {}

    // Reads, renders and writes on a worker thread; the caller's thread is never blocked.
    QCoro::Task<std::expected<DiagnosticLogExportResult, DiagnosticLogExportError>>
    exportLog(QString destination, DiagnosticEnvironmentSnapshot metadata) const;

    // The whole export done on the calling thread (a worker).
    std::expected<DiagnosticLogExportResult, DiagnosticLogExportError>
    exportLogBlocking(const QString& destination, const DiagnosticEnvironmentSnapshot& metadata,
                      const QString& homeDirectory) const;

    struct Document {
        QByteArray bytes;
        bool didTruncate = false;
    };
    static Document renderDocument(const DiagnosticEnvironmentSnapshot& metadata, const QByteArray& logOutput,
                                   const QString& homeDirectory);
    // Through a private temporary file beside the destination, renamed into place.
    static std::expected<void, DiagnosticLogExportError> writeAtomically(const QByteArray& bytes,
                                                                         const QString& destination);
    // "Quaymark-Diagnostics-yyyyMMdd-HHmmss.log" in local time.
    static QString suggestedFilename(const QDateTime& now);

private:
    DiagnosticLogStore& m_store;
};

} // namespace quaymark
