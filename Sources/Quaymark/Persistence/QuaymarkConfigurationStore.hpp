#pragma once

#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationCodec.hpp"
#include "Persistence/QuaymarkConfigurationRecovery.hpp"
#include "Persistence/QuaymarkSettingsKeys.hpp"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace quaymark {

class SerialQueue;

struct QuaymarkConfigurationStoreOptions {
    // How long the writer waits after a change for more changes before it writes.
    std::chrono::milliseconds coalesceDelay{200};
    // Where "quaymark-resource:" names resolve; empty: the program's resource folder.
    QString resourceFolder;
    // Dates the name a damaged file is kept under; none: the system clock.
    const Clock* clock = nullptr;
};

// What start-up found wrong with the file it loaded.
struct QuaymarkConfigurationLoadReport {
    // The file as a whole could not be read (every setting is at its default).
    bool wholeFile = false;
    // Otherwise the settings that fell back to their defaults ("appearance.panelFontSize").
    QStringList resetKeys;
    // Where the file as it was is kept ("configuration.json.bad-2026-12-28T10-40-00"); none when
    // it could not be copied aside (it then stays in place until a save can copy it).
    std::optional<QString> keptAs;
};

// The one owner of "configuration.json". Holds the document in memory under one lock (not
// re-entrant), applies and announces every change at once on the caller's thread, and writes the
// file later on its own writer queue, one write per burst of changes. Keys and values the program
// does not know are written back as they were read. A file that does not load whole is copied
// aside as "configuration.json.bad-<date>" before anything overwrites it; each value that does
// not read falls back alone and the rest loads. A save that fails is announced once and tried
// again after a growing delay (through the scheduler given with useScheduler) until one succeeds;
// the changes stay in memory meanwhile.
class QuaymarkConfigurationStore : public QObject {
    Q_OBJECT
public:
    using Options = QuaymarkConfigurationStoreOptions;

    using Mutation = std::function<void(QuaymarkConfiguration&)>;
    using Result = std::expected<void, QuaymarkConfigurationStoreError>;

    static inline const QString didChangeNotification = QStringLiteral("Quaymark.configurationDidChange");

    explicit QuaymarkConfigurationStore(QString filePath, Options options = {}, QObject* parent = nullptr);
    // Writes a change still waiting for the writer, then stops the writer.
    ~QuaymarkConfigurationStore() override;

    // The process-wide store on "configuration.json" in the program's data folder, loaded on first use.
    static QuaymarkConfigurationStore& shared();
    static QString defaultPath();

    const QString& filePath() const { return m_filePath; }
    QString iconsFolder() const;

    // Copies taken under the lock.
    QuaymarkConfiguration configuration() const;
    QuaymarkConfigurationDocument document() const;
    // Runs `read` on the configuration under the lock; it must not call the store.
    template <class F>
    auto withConfiguration(F&& read) const
    {
        QMutexLocker locker(&m_lock);
        return read(static_cast<const QuaymarkConfiguration&>(m_document.configuration));
    }

    // Applies the mutation under the lock. An unchanged configuration announces and writes nothing.
    // A result that could not be saved (a size out of range, two shortcuts with one identity, an
    // empty or oversized asset, a float that is not finite) is refused: the configuration stays as
    // it was and the refusal is logged. Returns whether the configuration changed.
    bool updateConfiguration(const Mutation& mutation);

    // Writes the current document now, after every write already queued.
    Result flush();
    // Replaces the configuration with a file the user chose; the current file is kept as
    // "configuration.json.bak".
    Result importConfiguration(const QString& path);
    // Removes the legacy "Quaymark…" keys of the program's own settings once the file reads back.
    void clearLegacyUserDefaults(QSettings* settings = nullptr);

    // Where failed saves are tried again (main thread; none: only the next change or flush tries).
    // The scheduler must outlive the store or be replaced before it goes.
    void useScheduler(Scheduler* scheduler);
    // The delay before the given try after a failed save: 1 s, doubling, at most 5 minutes.
    static Duration retryDelay(int failedAttempts);
    static constexpr Duration maximumRetryDelay{300'000};

    // The file found at start did not load whole (until an import replaces it).
    bool loadFailed() const;
    // What start-up found wrong with the file (none when it loaded whole or there was none).
    std::optional<QuaymarkConfigurationLoadReport> loadReport() const;
    // The version of the file found at start when a newer build wrote it (this build read the
    // settings it knows and keeps the others); none otherwise.
    std::optional<qint64> newerFileVersion() const;
    // Why the last save failed; none once a save succeeds.
    std::optional<QString> persistenceError() const;
    quint64 revision() const;
    // How many times the file has been written by this store (loading, saves, flushes, imports).
    quint64 writeCount() const;

    // Key-based read: a fixed key answers its field in its one answered type (anything else gives
    // the fallback); any other key decodes its entry of `preferences`. Never fails.
    template <class T>
    T value(const QString& key, const T& fallback) const
    {
        QMutexLocker locker(&m_lock);
        if (const QuaymarkSettingsKey* entry = QuaymarkSettingsKeys::find(key)) {
            using Alternative = typename QuaymarkSettingAlternative<T>::type;
            if constexpr (!std::is_void_v<Alternative>) {
                const QuaymarkSettingValue answer = entry->read(m_document.configuration);
                if (const Alternative* value = std::get_if<Alternative>(&answer))
                    return static_cast<T>(*value);
            }
            return fallback;
        }
        const auto found = m_document.configuration.preferences.constFind(key);
        if (found == m_document.configuration.preferences.constEnd())
            return fallback;
        JsonResult<T> decoded = decodeJsonBytes<T>(*found);
        return decoded ? std::move(*decoded) : fallback;
    }

    // Key-based write through one updateConfiguration(). A fixed key takes only its accepted type
    // and form; any other key stores the value's compact JSON in `preferences` (a value JSON cannot
    // hold removes the entry).
    template <class T>
    void set(const T& value, const QString& key)
    {
        using Alternative = typename QuaymarkSettingAlternative<T>::type;
        std::optional<QByteArray> preference;
        const QuaymarkSettingsKey* entry = QuaymarkSettingsKeys::find(key);
        if (!entry) {
            if (JsonResult<QByteArray> bytes = encodeJsonBytes(value))
                preference = std::move(*bytes);
        }
        updateConfiguration([&](QuaymarkConfiguration& configuration) {
            if (entry) {
                if constexpr (!std::is_void_v<Alternative>)
                    entry->write(configuration, QuaymarkSettingValue(static_cast<Alternative>(value)));
            } else if (preference) {
                configuration.preferences.insert(key, *preference);
            } else {
                configuration.preferences.remove(key);
            }
        });
    }

Q_SIGNALS:
    // After every accepted change and after an import, on the thread that made it.
    void changed();
    // On the store's thread: a save failed after the last one succeeded (once per run of
    // failures, not per retry), and the first save that succeeded after such a run.
    void saveFailed(const QString& description);
    void saveRecovered();

private:
    void loadOrCreate();
    void queueSaveLocked();
    void runQueuedSave();
    // `keepDamagedFirst`: the damaged file found at start is copied aside before the write.
    Result writeSequence(const QuaymarkConfigurationDocument& document, const QuaymarkConfigurationOrigin& origin,
                         bool toDiskForm, bool keepDamagedFirst);
    // Copies the file as it is to a new "configuration.json.bad-<date>"; its path, or the error.
    std::expected<QString, FileOperationError> keepDamagedFile() const;
    // Writer thread: after a save or flush, announces a change between failing and succeeding.
    void saveFinished(const Result& result);
    void scheduleRetry();
    QuaymarkConfigurationDocument diskDocument(const QuaymarkConfigurationDocument& document) const;
    // The document has no icon or asset for the disk form to convert: it is its own disk form.
    bool isOwnDiskFormLocked() const;
    // The file exists and holds the current revision, with no damaged file waiting to be kept.
    bool fileIsCurrentLocked() const;
    void materializeShortcutAssetsLocked();
    QString resourceFolder() const;
    void announce();

    enum class Wake { none, flush, stop };

    const QString m_filePath;
    const Options m_options;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    QuaymarkConfigurationDocument m_document;
    QuaymarkConfigurationOrigin m_origin;
    quint64 m_revision = 0;
    // The revision the file holds, when known: a flush or the save before an import then writes nothing.
    std::optional<quint64> m_fileRevision;
    bool m_loadFailed = false;
    std::optional<QuaymarkConfigurationLoadReport> m_loadReport;
    std::optional<qint64> m_newerFileVersion;
    // The damaged file found at start still waits to be copied aside before the first write.
    bool m_keepDamagedFile = false;
    bool m_saveWanted = false;
    std::optional<QString> m_persistenceError;
    int m_failedSaves = 0;
    // Main thread only.
    Scheduler* m_scheduler = nullptr;
    ScheduledTask m_retry;
    bool m_savePending = false;
    Wake m_wakeReason = Wake::none;
    std::atomic<quint64> m_writeCount = 0;
    std::unique_ptr<SerialQueue> m_writer;
};

} // namespace quaymark
