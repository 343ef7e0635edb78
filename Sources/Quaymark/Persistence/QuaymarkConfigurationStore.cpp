#include "Persistence/QuaymarkConfigurationStore.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Localization/QuaymarkResources.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QThread>

namespace quaymark {

namespace {

const QString kConfigurationTemporaryPrefix = QStringLiteral("configuration");
using Codec = QuaymarkConfigurationCodec;

QString assetName(const QUuid& id, bool defaultIcon)
{
    const QString base = id.toString(QUuid::WithoutBraces).toUpper();
    return defaultIcon ? base + QStringLiteral("-default") : base;
}

// Image bytes within the asset limit, or none.
std::optional<QByteArray> readIconImage(const QString& path)
{
    auto bytes = QuaymarkAtomicFile::read(path, Codec::maximumAssetBytes);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    if (QImageReader::imageFormat(&buffer).isEmpty())
        return std::nullopt;
    return std::move(*bytes);
}

bool usableAsset(const QByteArray& bytes)
{
    return !bytes.isEmpty() && bytes.size() <= Codec::maximumAssetBytes;
}

QuaymarkConfigurationStoreError storeError(QuaymarkConfigurationError error) { return {error}; }

} // namespace

QuaymarkConfigurationStore::QuaymarkConfigurationStore(QString filePath, Options options, QObject* parent)
    : QObject(parent)
    , m_filePath(QFileInfo(filePath).absoluteFilePath())
    , m_options(std::move(options))
{
    if (!parent && QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    loadOrCreate();
    m_writer = std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.configuration.writer"));
}

QuaymarkConfigurationStore::~QuaymarkConfigurationStore()
{
    {
        QMutexLocker locker(&m_lock);
        m_wakeReason = Wake::stop;
        m_wake.wakeAll();
    }
    // Runs what is queued (a waiting save writes at once), then joins.
    m_writer.reset();
}

namespace {
QuaymarkConfigurationStore* sharedStore = nullptr;

// The shared store lives until the process ends; its queued save is written while the application
// object still exists, before static destruction tears down what the writer thread uses.
void flushSharedStore()
{
    if (sharedStore)
        (void)sharedStore->flush();
}
} // namespace

QuaymarkConfigurationStore& QuaymarkConfigurationStore::shared()
{
    static QuaymarkConfigurationStore* store = [] {
        sharedStore = new QuaymarkConfigurationStore(defaultPath());
        if (QCoreApplication::instance())
            qAddPostRoutine(flushSharedStore);
        return sharedStore;
    }();
    return *store;
}

QString QuaymarkConfigurationStore::defaultPath()
{
    return QuaymarkFolders::fromEnvironment().configurationFile();
}

QString QuaymarkConfigurationStore::iconsFolder() const
{
    return QFileInfo(m_filePath).dir().filePath(QStringLiteral("ShortcutIcons"));
}

QString QuaymarkConfigurationStore::resourceFolder() const
{
    return m_options.resourceFolder.isEmpty() ? QuaymarkResources::directory() : m_options.resourceFolder;
}

QuaymarkConfiguration QuaymarkConfigurationStore::configuration() const
{
    QMutexLocker locker(&m_lock);
    return m_document.configuration;
}

QuaymarkConfigurationDocument QuaymarkConfigurationStore::document() const
{
    QMutexLocker locker(&m_lock);
    return m_document;
}

bool QuaymarkConfigurationStore::loadFailed() const
{
    QMutexLocker locker(&m_lock);
    return m_loadFailed;
}

std::optional<QString> QuaymarkConfigurationStore::persistenceError() const
{
    QMutexLocker locker(&m_lock);
    return m_persistenceError;
}

quint64 QuaymarkConfigurationStore::revision() const
{
    QMutexLocker locker(&m_lock);
    return m_revision;
}

quint64 QuaymarkConfigurationStore::writeCount() const
{
    return m_writeCount.load();
}

// --- Loading ---------------------------------------------------------------------------------------

void QuaymarkConfigurationStore::loadOrCreate()
{
    QMutexLocker locker(&m_lock);
    QuaymarkAtomicFile::removeStaleTemporaries(QFileInfo(m_filePath).absolutePath(), kConfigurationTemporaryPrefix);
    const QFileInfo file(m_filePath);
    if (file.exists() || file.isSymLink()) {
        auto bytes = QuaymarkAtomicFile::read(m_filePath, Codec::maximumInputBytes);
        auto decoded = bytes ? Codec::decode(*bytes)
                             : std::expected<QuaymarkConfigurationDocument, QuaymarkConfigurationError>(
                                   std::unexpected(QuaymarkConfigurationError::unreadableConfiguration()));
        if (decoded) {
            m_document = std::move(*decoded);
            materializeShortcutAssetsLocked();
            return;
        }
        // Whatever went wrong, the file stays exactly as it is and nothing is written this run.
        m_document = QuaymarkConfigurationDocument();
        m_loadFailed = true;
        m_persistenceError = QuaymarkConfigurationError::unreadableConfiguration().description();
        QuaymarkDiagnostics::error(QStringLiteral("Configuration could not be read; running on defaults"));
        return;
    }

    m_document = QuaymarkConfigurationDocument();
    Result written = writeSequence(m_document, true);
    if (written) {
        auto readBack = QuaymarkAtomicFile::read(m_filePath, Codec::maximumInputBytes);
        if (!readBack)
            written = std::unexpected(readBack.error().code == EFBIG
                                          ? storeError(QuaymarkConfigurationError::tooLarge())
                                          : QuaymarkConfigurationStoreError{readBack.error()});
        else if (auto check = Codec::decode(*readBack); !check)
            written = std::unexpected(storeError(check.error()));
    }
    if (!written) {
        m_loadFailed = true;
        m_persistenceError = written.error().description();
        QuaymarkDiagnostics::error(QStringLiteral("Configuration file could not be created: ") + written.error().description());
    }
    materializeShortcutAssetsLocked();
}

void QuaymarkConfigurationStore::materializeShortcutAssetsLocked()
{
    const QString icons = iconsFolder();
    (void)QuaymarkAtomicFile::createFolder(icons);
    const QString resources = resourceFolder();
    const QString resourcesCanonical = resources.isEmpty() ? QString() : QFileInfo(resources).canonicalFilePath();
    auto& configuration = m_document.configuration;

    for (auto& shortcut : configuration.appSettings.shortcuts) {
        auto materialize = [&](std::optional<QString>& path, bool defaultIcon) {
            if (!path)
                return;
            if (path->startsWith(Codec::assetPrefix)) {
                const auto bytes = configuration.shortcutAssets.constFind(path->mid(Codec::assetPrefix.size()));
                if (bytes == configuration.shortcutAssets.constEnd())
                    return;
                const QString target = QDir(icons).filePath(assetName(shortcut.id, defaultIcon) + QStringLiteral(".png"));
                // Until the icon file exists, the reference and its bytes stay, so a save keeps the icon.
                if (QuaymarkAtomicFile::write(target, *bytes, QStringLiteral("icon")))
                    path = target;
            } else if (path->startsWith(Codec::resourcePrefix)) {
                const QString name = path->mid(Codec::resourcePrefix.size());
                const QFileInfo found(QDir(resources).filePath(name));
                const bool inside = !resourcesCanonical.isEmpty() && Codec::isPlainResourceName(name) && found.isFile()
                    && QFileInfo(found.canonicalFilePath()).absolutePath() == resourcesCanonical;
                if (inside)
                    path = found.absoluteFilePath();
                else
                    path.reset();
            }
        };
        materialize(shortcut.iconImagePath, false);
        materialize(shortcut.defaultIconImagePath, true);
    }
}

// --- Writing ---------------------------------------------------------------------------------------

QuaymarkConfigurationDocument QuaymarkConfigurationStore::diskDocument(const QuaymarkConfigurationDocument& document) const
{
    QuaymarkConfigurationDocument disk = document;
    const QMap<QString, QByteArray>& old = document.configuration.shortcutAssets;
    QMap<QString, QByteArray> assets;
    for (auto& shortcut : disk.configuration.appSettings.shortcuts) {
        auto convert = [&](std::optional<QString>& path, bool defaultIcon) {
            if (!path || path->isEmpty())
                return;
            if (path->startsWith(Codec::assetPrefix)) {
                const QString name = path->mid(Codec::assetPrefix.size());
                const auto bytes = old.constFind(name);
                // A reference whose bytes are gone would make the whole file invalid: it is dropped.
                if (bytes != old.constEnd() && usableAsset(*bytes))
                    assets.insert(name, *bytes);
                else
                    path.reset();
            } else if (path->startsWith(Codec::resourcePrefix)) {
                if (!Codec::isPlainResourceName(path->mid(Codec::resourcePrefix.size())))
                    path.reset();
            } else if (auto bytes = readIconImage(*path)) {
                const QString name = assetName(shortcut.id, defaultIcon);
                assets.insert(name, std::move(*bytes));
                path = Codec::assetPrefix + name;
            } else {
                path.reset();
            }
        };
        convert(shortcut.iconImagePath, false);
        convert(shortcut.defaultIconImagePath, true);
    }
    disk.configuration.shortcutAssets = std::move(assets);
    return disk;
}

QuaymarkConfigurationStore::Result QuaymarkConfigurationStore::writeSequence(const QuaymarkConfigurationDocument& document,
                                                                             bool toDiskForm)
{
    const QuaymarkConfigurationDocument disk = toDiskForm ? diskDocument(document) : document;
    if (auto folder = QuaymarkAtomicFile::createFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return std::unexpected(QuaymarkConfigurationStoreError{folder.error()});
    auto bytes = Codec::encode(disk);
    if (!bytes)
        return std::unexpected(QuaymarkConfigurationStoreError{bytes.error()});
    // A document that would not load back is never written.
    if (auto check = Codec::decode(*bytes); !check)
        return std::unexpected(storeError(check.error()));
    if (auto written = QuaymarkAtomicFile::write(m_filePath, *bytes, kConfigurationTemporaryPrefix); !written)
        return std::unexpected(QuaymarkConfigurationStoreError{written.error()});
    ++m_writeCount;
    return {};
}

bool QuaymarkConfigurationStore::updateConfiguration(const Mutation& mutation)
{
    {
        QMutexLocker locker(&m_lock);
        const QuaymarkConfiguration old = m_document.configuration;
        mutation(m_document.configuration);
        if (m_document.configuration == old)
            return false;
        if (const auto failure = Codec::storableFailure(m_document.configuration)) {
            m_document.configuration = old;
            locker.unlock();
            QuaymarkDiagnostics::error(QStringLiteral("Configuration change refused: ") + *failure);
            return false;
        }
        ++m_revision;
        queueSaveLocked();
    }
    announce();
    return true;
}

void QuaymarkConfigurationStore::announce()
{
    Q_EMIT changed();
    NotificationCenter::shared().post(didChangeNotification, this);
}

void QuaymarkConfigurationStore::queueSaveLocked()
{
    if (m_loadFailed || m_savePending || !m_writer)
        return;
    m_savePending = true;
    m_writer->async([this] { runQueuedSave(); });
}

void QuaymarkConfigurationStore::runQueuedSave()
{
    QMutexLocker locker(&m_lock);
    // Let the rest of a burst arrive; a flush, an import or the store's end cuts the wait short.
    QDeadlineTimer deadline(m_options.coalesceDelay);
    while (m_wakeReason == Wake::none && !deadline.hasExpired())
        m_wake.wait(&m_lock, deadline);
    m_savePending = false;
    // A flush or an import queued behind this save writes the same document itself.
    if (m_wakeReason == Wake::flush) {
        m_wakeReason = Wake::none;
        return;
    }
    if (m_loadFailed)
        return;
    const QuaymarkConfigurationDocument copy = m_document;
    locker.unlock();
    if (Result written = writeSequence(copy, true); !written)
        QuaymarkDiagnostics::error(QStringLiteral("Configuration save failed: ") + written.error().description());
}

QuaymarkConfigurationStore::Result QuaymarkConfigurationStore::flush()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_savePending) {
            m_wakeReason = Wake::flush;
            m_wake.wakeAll();
        }
    }
    auto job = m_writer->submit([this]() -> Result {
        QMutexLocker locker(&m_lock);
        const QuaymarkConfigurationDocument copy = m_document;
        const bool failed = m_loadFailed;
        ++m_revision;
        locker.unlock();
        if (failed)
            return std::unexpected(storeError(QuaymarkConfigurationError::unreadableConfiguration()));
        return writeSequence(copy, true);
    });
    job.waitForFinished();
    return job.result();
}

// --- Import and legacy keys ------------------------------------------------------------------------

QuaymarkConfigurationStore::Result QuaymarkConfigurationStore::importConfiguration(const QString& path)
{
    const auto size = QuaymarkAtomicFile::size(path);
    if (!size)
        return std::unexpected(QuaymarkConfigurationStoreError{size.error()});
    if (*size > Codec::maximumInputBytes)
        return std::unexpected(storeError(QuaymarkConfigurationError::tooLarge()));
    const auto bytes = QuaymarkAtomicFile::read(path, Codec::maximumInputBytes);
    if (!bytes)
        return std::unexpected(bytes.error().code == EFBIG ? storeError(QuaymarkConfigurationError::tooLarge())
                                                           : QuaymarkConfigurationStoreError{bytes.error()});
    auto imported = Codec::decode(*bytes);
    if (!imported)
        return std::unexpected(storeError(imported.error()));

    {
        QMutexLocker locker(&m_lock);
        if (m_savePending) {
            m_wakeReason = Wake::flush;
            m_wake.wakeAll();
        }
    }
    auto job = m_writer->submit([this, document = *imported]() -> Result {
        QMutexLocker locker(&m_lock);
        const QuaymarkConfigurationDocument current = m_document;
        const bool failed = m_loadFailed;
        ++m_revision;
        locker.unlock();

        // The backup should hold the latest state, but an unsavable current state never blocks the import.
        if (!failed)
            if (Result written = writeSequence(current, true); !written)
                QuaymarkDiagnostics::error(QStringLiteral("Configuration save before import failed: ")
                                           + written.error().description());
        if (QFileInfo::exists(m_filePath)) {
            auto copied = QuaymarkAtomicFile::copy(m_filePath, m_filePath + QStringLiteral(".bak"), kConfigurationTemporaryPrefix);
            if (!copied)
                return std::unexpected(QuaymarkConfigurationStoreError{copied.error()});
        }
        return writeSequence(document, false);
    });
    job.waitForFinished();
    if (Result result = job.result(); !result)
        return result;

    {
        QMutexLocker locker(&m_lock);
        m_document = std::move(*imported);
        materializeShortcutAssetsLocked();
        m_loadFailed = false;
        m_persistenceError.reset();
    }
    announce();
    return {};
}

void QuaymarkConfigurationStore::clearLegacyUserDefaults(QSettings* settings)
{
    if (loadFailed())
        return;
    const auto bytes = QuaymarkAtomicFile::read(m_filePath, Codec::maximumInputBytes);
    if (!bytes || !Codec::decode(*bytes))
        return;
    std::unique_ptr<QSettings> own;
    if (!settings) {
        // Where earlier builds kept them, whatever the application's names are now.
        own = std::make_unique<QSettings>(QStringLiteral("Quaymark"), QStringLiteral("Quaymark"));
        settings = own.get();
    }
    bool removed = false;
    for (const QString& key : settings->allKeys())
        if (key.startsWith(QLatin1String("Quaymark"))) {
            settings->remove(key);
            removed = true;
        }
    if (removed)
        settings->sync();
}

} // namespace quaymark
