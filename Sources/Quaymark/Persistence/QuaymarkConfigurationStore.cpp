#include "Persistence/QuaymarkConfigurationStore.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Persistence/QuaymarkCheckedImport.hpp"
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

#include <algorithm>
#include <array>
#include <cerrno>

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
    QMutexLocker locker(&m_lock);
    if (std::exchange(m_saveWanted, false))
        queueSaveLocked();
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

std::optional<QuaymarkConfigurationLoadReport> QuaymarkConfigurationStore::loadReport() const
{
    QMutexLocker locker(&m_lock);
    return m_loadReport;
}

std::optional<qint64> QuaymarkConfigurationStore::newerFileVersion() const
{
    QMutexLocker locker(&m_lock);
    return m_newerFileVersion;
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
        auto recovered = bytes ? QuaymarkConfigurationRecovering::decode(*bytes)
                               : std::expected<QuaymarkConfigurationRecovery, QuaymarkConfigurationError>(std::unexpected(
                                     bytes.error().code == EFBIG ? QuaymarkConfigurationError::tooLarge()
                                                                 : QuaymarkConfigurationError::unreadableConfiguration()));
        if (recovered && recovered->document.version > Codec::supportedVersion) {
            m_newerFileVersion = recovered->document.version;
            QuaymarkDiagnostics::error(QStringLiteral("Configuration version %1 is newer than this build's (%2): the settings this build "
                                                      "knows are read, the others are kept in the file as they are")
                                           .arg(recovered->document.version)
                                           .arg(Codec::supportedVersion));
        }
        if (recovered && recovered->resetKeys.isEmpty()) {
            m_origin = QuaymarkConfigurationOrigin::of(*recovered);
            m_document = std::move(recovered->document);
            materializeShortcutAssetsLocked();
            if (isOwnDiskFormLocked())
                m_fileRevision = m_revision;
            return;
        }
        // What did not read falls back, the file as it was is copied aside, and the repaired
        // document is written at once.
        QuaymarkConfigurationLoadReport report;
        report.wholeFile = !recovered;
        if (recovered) {
            report.resetKeys = recovered->resetKeys;
            m_origin = QuaymarkConfigurationOrigin::of(*recovered);
            m_document = std::move(recovered->document);
        } else {
            m_document = QuaymarkConfigurationDocument();
        }
        m_loadFailed = true;
        if (auto kept = keepDamagedFile())
            report.keptAs = *kept;
        else
            m_keepDamagedFile = true;
        QuaymarkDiagnostics::error(
            (report.wholeFile ? QStringLiteral("Configuration could not be read (%1); running on defaults")
                                    .arg(QuaymarkL10n::formatString(recovered.error().englishDefault(), QLocale::c(),
                                                                    std::array{QuaymarkFormatArgument(qlonglong(recovered.error().version))}))
                              : QStringLiteral("Configuration values reset to their defaults: ") + report.resetKeys.join(QStringLiteral(", ")))
            + (report.keptAs ? QStringLiteral("; the file was kept as ") + QFileInfo(*report.keptAs).fileName()
                             : QStringLiteral("; the file could not be copied aside")));
        m_loadReport = std::move(report);
        materializeShortcutAssetsLocked();
        ++m_revision;
        m_saveWanted = true;
        return;
    }

    m_document = QuaymarkConfigurationDocument();
    Result written = writeSequence(m_document, m_origin, true, false);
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
        // Tried again like any failed save, once a scheduler is there; the next change tries too.
        m_failedSaves = 1;
        m_persistenceError = written.error().description();
        QuaymarkDiagnostics::error(QStringLiteral("Configuration file could not be created: ") + written.error().description());
    }
    materializeShortcutAssetsLocked();
    if (written && isOwnDiskFormLocked())
        m_fileRevision = m_revision;
}

bool QuaymarkConfigurationStore::fileIsCurrentLocked() const
{
    return m_fileRevision == m_revision && !m_keepDamagedFile && QFileInfo::exists(m_filePath);
}

bool QuaymarkConfigurationStore::isOwnDiskFormLocked() const
{
    const QuaymarkConfiguration& configuration = m_document.configuration;
    return configuration.shortcutAssets.isEmpty()
        && std::none_of(configuration.appSettings.shortcuts.cbegin(), configuration.appSettings.shortcuts.cend(),
                        [](const auto& shortcut) { return shortcut.iconImagePath || shortcut.defaultIconImagePath; });
}

std::expected<QString, FileOperationError> QuaymarkConfigurationStore::keepDamagedFile() const
{
    const Clock& clock = m_options.clock ? *m_options.clock : SystemClock::shared();
    const QString stem = m_filePath + QStringLiteral(".bad-")
        + clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    // Never over an earlier copy: a second damaged start within the same second gets "-2".
    for (int attempt = 1;; ++attempt) {
        const QString target = attempt == 1 ? stem : stem + QStringLiteral("-%1").arg(attempt);
        auto copied = QuaymarkAtomicFile::copy(m_filePath, target, kConfigurationTemporaryPrefix, false);
        if (copied)
            return target;
        if (copied.error().code != EEXIST || attempt >= 100)
            return std::unexpected(copied.error());
    }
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
                                                                             const QuaymarkConfigurationOrigin& origin,
                                                                             bool toDiskForm, bool keepDamagedFirst)
{
    const QuaymarkConfigurationDocument disk = toDiskForm ? diskDocument(document) : document;
    if (auto folder = QuaymarkAtomicFile::createFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return std::unexpected(QuaymarkConfigurationStoreError{folder.error()});
    auto bytes = QuaymarkConfigurationRecovering::encode(disk, origin);
    if (!bytes)
        return std::unexpected(QuaymarkConfigurationStoreError{bytes.error()});
    // A document that would not load back is never written.
    if (auto check = Codec::decode(*bytes, true); !check)
        return std::unexpected(storeError(check.error()));
    // The damaged file found at start is copied aside before anything replaces it (only then is
    // the lock taken here: the first file is written under it).
    if (keepDamagedFirst) {
        if (QFileInfo::exists(m_filePath)) {
            auto kept = keepDamagedFile();
            if (!kept)
                return std::unexpected(QuaymarkConfigurationStoreError{kept.error()});
            QuaymarkDiagnostics::info(QStringLiteral("Damaged configuration kept as ") + QFileInfo(*kept).fileName());
        }
        QMutexLocker locker(&m_lock);
        m_keepDamagedFile = false;
    }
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
    if (m_savePending || !m_writer)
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
    const QuaymarkConfigurationDocument copy = m_document;
    const QuaymarkConfigurationOrigin origin = m_origin;
    const bool keep = m_keepDamagedFile;
    const quint64 revision = m_revision;
    locker.unlock();
    const Result result = writeSequence(copy, origin, true, keep);
    if (result) {
        const QMutexLocker written(&m_lock);
        m_fileRevision = revision;
    }
    saveFinished(result);
}

Duration QuaymarkConfigurationStore::retryDelay(int failedAttempts)
{
    const int doublings = std::clamp(failedAttempts - 1, 0, 20);
    return std::min(Duration(1000LL << doublings), maximumRetryDelay);
}

void QuaymarkConfigurationStore::saveFinished(const Result& result)
{
    QMutexLocker locker(&m_lock);
    if (result) {
        const bool recovered = std::exchange(m_failedSaves, 0) > 0;
        m_persistenceError.reset();
        locker.unlock();
        if (!recovered)
            return;
        QuaymarkDiagnostics::info(QStringLiteral("Configuration saved again"));
        QMetaObject::invokeMethod(this, [this] {
            m_retry.cancel();
            Q_EMIT saveRecovered();
        }, Qt::QueuedConnection);
        return;
    }
    const bool first = m_failedSaves++ == 0;
    const QString description = result.error().description();
    m_persistenceError = description;
    locker.unlock();
    // Said once per run of failures; every retry is still tried.
    if (first)
        QuaymarkDiagnostics::error(QStringLiteral("Configuration save failed: ") + description);
    QMetaObject::invokeMethod(this, [this, first, description] {
        if (first)
            Q_EMIT saveFailed(description);
        scheduleRetry();
    }, Qt::QueuedConnection);
}

void QuaymarkConfigurationStore::useScheduler(Scheduler* scheduler)
{
    m_retry.cancel();
    m_scheduler = scheduler;
    scheduleRetry();
}

void QuaymarkConfigurationStore::scheduleRetry()
{
    int failed = 0;
    {
        QMutexLocker locker(&m_lock);
        failed = m_failedSaves;
    }
    if (!m_scheduler || failed == 0 || m_retry.isPending())
        return;
    m_retry = ScheduledTask(m_scheduler, m_scheduler->after(retryDelay(failed), this, [this] {
        m_retry = ScheduledTask();
        QMutexLocker locker(&m_lock);
        if (m_failedSaves > 0)
            queueSaveLocked();
    }));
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
        // The file already holds the current revision: nothing to write.
        if (fileIsCurrentLocked())
            return {};
        const QuaymarkConfigurationDocument copy = m_document;
        const QuaymarkConfigurationOrigin origin = m_origin;
        const bool keep = m_keepDamagedFile;
        const quint64 revision = ++m_revision;
        locker.unlock();
        Result result = writeSequence(copy, origin, true, keep);
        if (result) {
            const QMutexLocker written(&m_lock);
            m_fileRevision = revision;
        }
        saveFinished(result);
        return result;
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
    // Read as it will load, so that what this build does not know is kept; a file with values
    // that do not read is refused rather than half imported.
    // The file as its check decoded it, when it is still the same.
    auto imported = QuaymarkCheckedImport::take(*bytes);
    if (!imported)
        return std::unexpected(storeError(imported.error()));
    if (!imported->resetKeys.isEmpty())
        return std::unexpected(storeError(QuaymarkConfigurationError::invalidFile()));
    QuaymarkConfigurationOrigin importedOrigin = QuaymarkConfigurationOrigin::of(*imported);

    {
        QMutexLocker locker(&m_lock);
        if (m_savePending) {
            m_wakeReason = Wake::flush;
            m_wake.wakeAll();
        }
    }
    auto job = m_writer->submit([this, importedBytes = *bytes]() -> Result {
        QMutexLocker locker(&m_lock);
        const bool fileIsCurrent = fileIsCurrentLocked();
        const QuaymarkConfigurationDocument current = fileIsCurrent ? QuaymarkConfigurationDocument() : m_document;
        const QuaymarkConfigurationOrigin origin = m_origin;
        const bool keep = m_keepDamagedFile;
        ++m_revision;
        locker.unlock();

        // The backup should hold the latest state (the file holds it already when it is current),
        // but an unsavable current state never blocks the import.
        if (!fileIsCurrent) {
            if (Result written = writeSequence(current, origin, true, keep); !written)
                QuaymarkDiagnostics::error(QStringLiteral("Configuration save before import failed: ")
                                           + written.error().description());
        }
        // The file read whole as it loads: written as it is, not encoded and checked again. The
        // file is replaced, never written in place: the backup is a second name of the one before,
        // and both are made durable together.
        const bool keepsBackup = QFileInfo::exists(m_filePath);
        auto written = keepsBackup
            ? QuaymarkAtomicFile::writeKeepingPrevious(m_filePath, importedBytes, m_filePath + QStringLiteral(".bak"),
                                                       kConfigurationTemporaryPrefix)
            : QuaymarkAtomicFile::write(m_filePath, importedBytes, kConfigurationTemporaryPrefix);
        // The file holds what it held: a damaged one still waits to be kept aside.
        if (!written)
            return std::unexpected(QuaymarkConfigurationStoreError{written.error()});
        ++m_writeCount;
        {
            // A damaged file that could not be copied aside before is in the backup now. Until the
            // imported document is the store's, the file holds no revision of its own.
            const QMutexLocker locker(&m_lock);
            m_keepDamagedFile = false;
            m_fileRevision.reset();
        }
        const Result result;
        saveFinished(result);
        return result;
    });
    job.waitForFinished();
    if (Result result = job.result(); !result)
        return result;

    // What the import replaces is let go once the lock is.
    QuaymarkConfigurationDocument replaced;
    QuaymarkConfigurationOrigin replacedOrigin;
    {
        QMutexLocker locker(&m_lock);
        replaced = std::exchange(m_document, std::move(imported->document));
        replacedOrigin = std::exchange(m_origin, std::move(importedOrigin));
        materializeShortcutAssetsLocked();
        m_loadFailed = false;
        // The file holds the imported document as it is; so would a save when nothing converts it.
        if (isOwnDiskFormLocked())
            m_fileRevision = m_revision;
    }
    announce();
    return {};
}

void QuaymarkConfigurationStore::clearLegacyUserDefaults(QSettings* settings)
{
    if (loadFailed())
        return;
    const auto bytes = QuaymarkAtomicFile::read(m_filePath, Codec::maximumInputBytes);
    if (!bytes || !Codec::decode(*bytes, true))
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
