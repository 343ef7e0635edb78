#pragma once

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Json/JsonCoding.hpp"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quaymark {

// Small volatile state that must survive a restart ("runtime.json"): a map from key to the compact
// JSON bytes of one value. Every change rewrites the whole file atomically, under the lock, on the
// caller's thread; changed() follows later on the main thread. Safe to call from any thread.
class QuaymarkRuntimeStore : public QObject {
    Q_OBJECT
public:
    explicit QuaymarkRuntimeStore(QString filePath, QObject* parent = nullptr);
    ~QuaymarkRuntimeStore() override;

    // The process-wide store on "runtime.json" in the program's data folder, created on first use.
    static QuaymarkRuntimeStore& shared();
    static QString defaultPath();

    const QString& filePath() const { return m_filePath; }

    // The stored value decoded as T; the fallback when nothing is stored or the bytes do not decode as T.
    template <class T>
    T value(const QString& key, const T& fallback) const
    {
        const std::optional<QByteArray> bytes = data(key);
        if (!bytes)
            return fallback;
        JsonResult<T> decoded = decodeJsonBytes<T>(*bytes);
        return decoded ? std::move(*decoded) : fallback;
    }

    // Stores the value's JSON bytes. Unchanged bytes write and announce nothing; a value JSON cannot
    // hold (a float that is not finite) removes the entry.
    template <class T>
    void set(const T& value, const QString& key)
    {
        JsonResult<QByteArray> bytes = encodeJsonBytes(value);
        setData(bytes ? std::optional<QByteArray>(std::move(*bytes)) : std::nullopt, key);
    }

    std::optional<QByteArray> data(const QString& key) const;
    // nullopt removes the entry (when there is one).
    void setData(const std::optional<QByteArray>& bytes, const QString& key);
    // Always rewrites the file and announces, also when the key is absent.
    void removeValue(const QString& key);
    QStringList keys() const;

    // The file form: one JSON object from key to the base64 text of its bytes, pretty-printed with
    // sorted keys, written atomically.
    static std::expected<void, FileOperationError> write(const QMap<QString, QByteArray>& values,
                                                         const QString& path);
    static QMap<QString, QByteArray> load(const QString& path);

Q_SIGNALS:
    void changed();

private:
    void announceLater();

    const QString m_filePath;
    mutable QMutex m_lock;
    QMap<QString, QByteArray> m_values;
};

} // namespace quaymark
