#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quaymark {

class QuaymarkConfigurationStore;

// Copies the configuration document out to a file of the user's choice and checks a file before
// it is imported. The result of each step is nothing or the text to show the user. The blocking
// forms run on any thread; the background forms run them on the backup's own queue and resume on
// the caller's thread.
class ConfigurationBackup {
public:
    using Outcome = std::expected<void, QString>;

    static inline const QString suggestedFileName = QStringLiteral("Quaymark-Configuration.quaymarkconfig");
    static inline const QString fileExtension = QStringLiteral("quaymarkconfig");
    // A larger file is refused before it is read.
    static constexpr qint64 maximumImportBytes = 67'108'864;

    // Flushes the store, then writes the bytes of its file unchanged to `destination` in one step
    // (the old destination stays whole when anything fails).
    static Outcome exportConfiguration(QuaymarkConfigurationStore& store, const QString& destination);
    // The file is at most maximumImportBytes long (also when its size cannot be told beforehand)
    // and decodes as a configuration document. Nothing is kept.
    static Outcome checkImport(const QString& path);
    // The bytes decode as a configuration document.
    static Outcome checkImportBytes(const QByteArray& bytes);
    // Replaces the store's configuration with the file (the store keeps a backup of the current
    // one); on the store's own thread, since the store announces the change there.
    static Outcome importConfiguration(QuaymarkConfigurationStore& store, const QString& path);

    static QCoro::Task<Outcome> exportInBackground(QuaymarkConfigurationStore* store, QString destination);
    static QCoro::Task<Outcome> checkImportInBackground(QString path);
};

} // namespace quaymark
