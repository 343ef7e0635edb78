#include "Persistence/QuaymarkRuntimeStore.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

namespace quaymark {

namespace {
constexpr qint64 kMaximumFileBytes = 64LL * 1024 * 1024;
const QString kRuntimeTemporaryPrefix = QStringLiteral("runtime");
} // namespace

QuaymarkRuntimeStore::QuaymarkRuntimeStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    // Announcements are delivered on the main thread, whoever makes the change.
    if (!parent && QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    QuaymarkAtomicFile::removeStaleTemporaries(QFileInfo(m_filePath).absolutePath(), kRuntimeTemporaryPrefix);
    m_values = load(m_filePath);
}

QuaymarkRuntimeStore::~QuaymarkRuntimeStore() = default;

QuaymarkRuntimeStore& QuaymarkRuntimeStore::shared()
{
    static QuaymarkRuntimeStore* store = new QuaymarkRuntimeStore(defaultPath());
    return *store;
}

QString QuaymarkRuntimeStore::defaultPath()
{
    return QuaymarkFolders::fromEnvironment().runtimeStateFile();
}

QMap<QString, QByteArray> QuaymarkRuntimeStore::load(const QString& path)
{
    QMap<QString, QByteArray> values;
    const auto bytes = QuaymarkAtomicFile::read(path, kMaximumFileBytes);
    if (!bytes)
        return values;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        auto decoded = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        values.insert(it.key(), *decoded);
    }
    return values;
}

std::expected<void, FileOperationError> QuaymarkRuntimeStore::write(const QMap<QString, QByteArray>& values,
                                                                    const QString& path)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    // QJsonObject keeps its keys sorted.
    return QuaymarkAtomicFile::write(path, QJsonDocument(object).toJson(QJsonDocument::Indented), kRuntimeTemporaryPrefix);
}

std::optional<QByteArray> QuaymarkRuntimeStore::data(const QString& key) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QStringList QuaymarkRuntimeStore::keys() const
{
    QMutexLocker locker(&m_lock);
    return m_values.keys();
}

void QuaymarkRuntimeStore::setData(const std::optional<QByteArray>& bytes, const QString& key)
{
    {
        QMutexLocker locker(&m_lock);
        const auto it = m_values.constFind(key);
        const bool present = it != m_values.constEnd();
        if ((present && bytes && *it == *bytes) || (!present && !bytes))
            return;
        if (bytes)
            m_values.insert(key, *bytes);
        else
            m_values.remove(key);
        // A failed rewrite keeps the change in memory; the next successful one stores the whole map.
        (void)write(m_values, m_filePath);
    }
    announceLater();
}

void QuaymarkRuntimeStore::removeValue(const QString& key)
{
    {
        QMutexLocker locker(&m_lock);
        m_values.remove(key);
        (void)write(m_values, m_filePath);
    }
    announceLater();
}

void QuaymarkRuntimeStore::announceLater()
{
    QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

} // namespace quaymark
