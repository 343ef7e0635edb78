#include "Services/WindowPreviews/RecentActivity/RecentActivityFaviconStore.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Storage/PropertyListReader.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QVariantMap>

#include <plist/plist.h>

#include <cerrno>

namespace quaymark {

namespace {

RecentActivityFaviconStore*& recentActivityFaviconSharedInstance()
{
    static RecentActivityFaviconStore* instance = nullptr;
    return instance;
}

} // namespace

namespace recent_activity_favicon_store_detail {

const QString temporaryPrefix = QStringLiteral("RecentActivityFavicons");

// The file's icons; none when there is no file yet or it cannot be read or decoded.
std::optional<QHash<QString, QByteArray>> readIcons(const QString& path)
{
    const auto bytes = QuaymarkAtomicFile::read(path, RecentActivityFaviconStore::maximumFileBytes);
    if (!bytes) {
        if (bytes.error().code != ENOENT)
            QuaymarkDiagnostics::error(QStringLiteral("Recent-activity favicons not read: %1").arg(bytes.error().description()));
        return std::nullopt;
    }
    auto icons = RecentActivityFaviconStore::decode(*bytes);
    if (!icons)
        QuaymarkDiagnostics::error(QStringLiteral("Recent-activity favicon file is not a dictionary of data; ignored"));
    return icons;
}

void writeIcons(const QHash<QString, QByteArray>& icons, const QString& path)
{
    const std::optional<QByteArray> bytes = RecentActivityFaviconStore::encode(icons);
    if (!bytes) {
        QuaymarkDiagnostics::error(QStringLiteral("Recent-activity favicons not encoded"));
        return;
    }
    if (const auto written = QuaymarkAtomicFile::write(path, *bytes, temporaryPrefix); !written)
        QuaymarkDiagnostics::error(QStringLiteral("Recent-activity favicons not saved: %1").arg(written.error().description()));
}

} // namespace recent_activity_favicon_store_detail

RecentActivityFaviconStore::RecentActivityFaviconStore(Scheduler& scheduler, QString filePath, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_filePath(std::move(filePath))
{
    if (!persists()) {
        m_loaded = true;
        return;
    }
    m_disk = std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.Quaymark.recentActivityFavicons"));
    // The result comes back as an event to this object; the destructor stops the queue before
    // the object goes, so the worker never posts to a destroyed one.
    m_disk->async([this, path = m_filePath] {
        std::optional<QHash<QString, QByteArray>> icons = recent_activity_favicon_store_detail::readIcons(path);
        QMetaObject::invokeMethod(
            this, [this, icons = icons.value_or(QHash<QString, QByteArray>())] { applyLoaded(icons); },
            Qt::QueuedConnection);
    });
}

RecentActivityFaviconStore::~RecentActivityFaviconStore()
{
    if (recentActivityFaviconSharedInstance() == this)
        recentActivityFaviconSharedInstance() = nullptr;
    // Icons set before the file was read are saved over its contents, not instead of them.
    if (!m_loaded && m_saveScheduled)
        waitForDisk();
    if (m_loaded)
        flush();
    m_saveTask.cancel();
    m_disk.reset();
}

RecentActivityFaviconStore* RecentActivityFaviconStore::shared()
{
    return recentActivityFaviconSharedInstance();
}

void RecentActivityFaviconStore::installShared(RecentActivityFaviconStore* store)
{
    recentActivityFaviconSharedInstance() = store;
}

QString RecentActivityFaviconStore::defaultFilePath()
{
    return QuaymarkFolders::fromEnvironment().recentActivityFaviconsFile();
}

QString RecentActivityFaviconStore::key(const QString& appID, const QString& title)
{
    return appID + QLatin1Char('\n') + title;
}

std::optional<QByteArray> RecentActivityFaviconStore::icon(const QString& key) const
{
    const auto it = m_icons.constFind(key);
    if (it == m_icons.cend())
        return std::nullopt;
    return *it;
}

void RecentActivityFaviconStore::set(const QByteArray& data, const QString& key)
{
    if (const auto it = m_icons.constFind(key); it != m_icons.cend() && *it == data)
        return;
    if (!m_loaded)
        m_setWhileLoading.append({key, data});
    insertBounded(key, data);
    scheduleSave();
}

// No per-icon eviction: a full store starts over.
void RecentActivityFaviconStore::insertBounded(const QString& key, const QByteArray& data)
{
    if (m_icons.size() >= capacity)
        m_icons.clear();
    m_icons.insert(key, data);
}

void RecentActivityFaviconStore::applyLoaded(const QHash<QString, QByteArray>& icons)
{
    if (m_loaded)
        return;
    m_icons = icons.size() <= capacity ? icons : QHash<QString, QByteArray>();
    for (const auto& [key, data] : std::as_const(m_setWhileLoading)) {
        if (const auto it = m_icons.constFind(key); it == m_icons.cend() || *it != data)
            insertBounded(key, data);
    }
    m_setWhileLoading.clear();
    m_loaded = true;
    if (std::exchange(m_saveAfterLoad, false))
        save();
    Q_EMIT loaded();
}

void RecentActivityFaviconStore::scheduleSave()
{
    if (!persists() || m_saveScheduled)
        return;
    m_saveScheduled = true;
    m_saveTask = ScheduledTask(&m_scheduler, m_scheduler.after(saveDelay, this, [this] {
        m_saveTask = ScheduledTask();
        m_saveScheduled = false;
        save();
    }));
}

void RecentActivityFaviconStore::save()
{
    if (!m_loaded) {
        // Written once the file's icons are in, so the save never drops them.
        m_saveAfterLoad = true;
        return;
    }
    m_disk->async([icons = m_icons, path = m_filePath] { recent_activity_favicon_store_detail::writeIcons(icons, path); });
}

void RecentActivityFaviconStore::flush()
{
    if (m_saveScheduled) {
        m_saveTask.cancel();
        m_saveScheduled = false;
        save();
    }
    if (m_disk)
        m_disk->waitUntilIdle();
}

void RecentActivityFaviconStore::waitForDisk()
{
    if (!m_disk)
        return;
    m_disk->waitUntilIdle();
    QCoreApplication::sendPostedEvents(this);
    // A save the load result asked for is on disk too.
    m_disk->waitUntilIdle();
}

std::optional<QByteArray> RecentActivityFaviconStore::encode(const QHash<QString, QByteArray>& icons)
{
    plist_t dict = plist_new_dict();
    if (!dict)
        return std::nullopt;
    for (auto it = icons.cbegin(); it != icons.cend(); ++it) {
        // A key holding NUL could not round-trip through the writer's C strings.
        if (it.key().contains(QChar(0)))
            continue;
        plist_dict_set_item(dict, it.key().toUtf8().constData(), plist_new_data(it->constData(), quint64(it->size())));
    }
    char* buffer = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &buffer, &length);
    plist_free(dict);
    if (!buffer)
        return std::nullopt;
    QByteArray bytes(buffer, qsizetype(length));
    plist_to_bin_free(buffer);
    return bytes;
}

std::optional<QHash<QString, QByteArray>> RecentActivityFaviconStore::decode(const QByteArray& bytes)
{
    const auto value = PropertyListReader::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value->toMap();
    QHash<QString, QByteArray> icons;
    icons.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it->typeId() != QMetaType::QByteArray)
            return std::nullopt;
        icons.insert(it.key(), it->toByteArray());
    }
    return icons;
}

} // namespace quaymark
