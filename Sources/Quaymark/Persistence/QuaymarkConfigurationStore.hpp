#pragma once

#include "Persistence/QuaymarkConfigurationCodec.hpp"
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
};

// The one owner of "configuration.json". Holds the document in memory under one lock (not
// re-entrant), applies and announces every change at once on the caller's thread, and writes the
// file later on its own writer queue, one write per burst of changes. A file that cannot be read
// at start is never overwritten: the store runs on the defaults and writes nothing until an import
// succeeds.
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

    bool loadFailed() const;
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

private:
    void loadOrCreate();
    void queueSaveLocked();
    void runQueuedSave();
    Result writeSequence(const QuaymarkConfigurationDocument& document, bool toDiskForm);
    QuaymarkConfigurationDocument diskDocument(const QuaymarkConfigurationDocument& document) const;
    void materializeShortcutAssetsLocked();
    QString resourceFolder() const;
    void announce();

    enum class Wake { none, flush, stop };

    const QString m_filePath;
    const Options m_options;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    QuaymarkConfigurationDocument m_document;
    quint64 m_revision = 0;
    bool m_loadFailed = false;
    std::optional<QString> m_persistenceError;
    bool m_savePending = false;
    Wake m_wakeReason = Wake::none;
    std::atomic<quint64> m_writeCount = 0;
    std::unique_ptr<SerialQueue> m_writer;
};

} // namespace quaymark
