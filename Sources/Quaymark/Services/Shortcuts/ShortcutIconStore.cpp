#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/StandardizedPath.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace quaymark {

namespace {

QPointer<ShortcutIconStore>& sharedStore()
{
    static QPointer<ShortcutIconStore> store;
    return store;
}

QString styleText(ShortcutIconStyle style)
{
    switch (style) {
    case ShortcutIconStyle::automatic:
        return QStringLiteral("a");
    case ShortcutIconStyle::custom:
        return QStringLiteral("c");
    case ShortcutIconStyle::text:
        return QStringLiteral("t");
    }
    return {};
}

// Everything the configured image of a shortcut depends on, text icons aside.
QString configuredKey(const ShortcutItem& shortcut)
{
    const QChar separator(0x1f);
    return QStringLiteral("c") + separator + styleText(shortcut.resolvedIconStyle()) + separator
           + shortcut.iconImagePath.value_or(QString()) + separator + shortcut.defaultIconImagePath.value_or(QString())
           + separator + shortcut.value;
}

QString defaultKey(const QString& target)
{
    return QStringLiteral("d") + QChar(0x1f) + target.trimmed();
}

// Replaces `destination` by `source` in one step (rename(2) replaces an existing file).
bool renameOnto(const QString& source, const QString& destination)
{
    return std::rename(NativePath::toNative(source).constData(), NativePath::toNative(destination).constData()) == 0;
}

} // namespace

ShortcutIconStore::ShortcutIconStore(QString iconDirectory, std::shared_ptr<const ShortcutTargetIcons> targets, QObject* parent)
    : QObject(parent)
    , m_iconDirectory(std::move(iconDirectory))
    , m_images(std::make_shared<ShortcutIconImages>(std::move(targets)))
{
}

ShortcutIconStore::~ShortcutIconStore()
{
    if (sharedStore() == this)
        sharedStore() = nullptr;
}

ShortcutIconStore* ShortcutIconStore::shared()
{
    return sharedStore();
}

void ShortcutIconStore::installShared(ShortcutIconStore* store)
{
    sharedStore() = store;
}

void ShortcutIconStore::setTextIconRenderer(TextIconRenderer renderer)
{
    m_textIcons = std::move(renderer);
}

bool ShortcutIconStore::isManagedPath(const QString& path) const
{
    if (m_iconDirectory.isEmpty() || path.isEmpty())
        return false;
    return standardizedPath(path).startsWith(standardizedPath(m_iconDirectory) + QLatin1Char('/'));
}

std::optional<QString> ShortcutIconStore::importIcon(const QString& sourcePath, const QUuid& shortcutID, bool custom,
                                                     const QStringList& stillNamed) const
{
    if (m_iconDirectory.isEmpty() || shortcutID.isNull())
        return std::nullopt;
    const std::optional<QByteArray> bytes = ShortcutIconImportCheck::readImportable(sourcePath);
    if (!bytes)
        return std::nullopt;
    QDir folder(m_iconDirectory);
    if (!folder.mkpath(QStringLiteral(".")))
        return std::nullopt;
    const QString baseName =
        shortcutID.toString(QUuid::WithoutBraces).toUpper() + (custom ? QStringLiteral("-custom") : QStringLiteral("-default"));
    const QString extension = QFileInfo(sourcePath).suffix();
    const QString destination =
        folder.filePath(baseName + QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("png") : extension));

    // The copy goes under a private name in the folder first; the earlier icon is replaced only
    // by a complete one.
    QTemporaryFile temporary(folder.filePath(QStringLiteral(".import-XXXXXX")));
    if (!temporary.open() || temporary.write(*bytes) != bytes->size() || !temporary.flush())
        return std::nullopt;
    temporary.close();
    if (!renameOnto(temporary.fileName(), destination))
        return std::nullopt;
    temporary.setAutoRemove(false);

    // One file per base name, whatever its extension, except what another field still names.
    QSet<QString> kept;
    for (const QString& named : stillNamed)
        if (!named.trimmed().isEmpty())
            kept.insert(standardizedPath(named.trimmed()));
    QStringList touched{destination};
    const QString destinationKey = standardizedPath(destination);
    for (const QFileInfo& earlier : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString key = standardizedPath(earlier.filePath());
        if (earlier.completeBaseName() != baseName || key == destinationKey || kept.contains(key))
            continue;
        QFile::remove(earlier.filePath());
        touched.append(earlier.filePath());
    }
    forgetAfterImport(touched);
    return destination;
}

std::optional<QString> ShortcutIconStore::importIconIfNeeded(const QString& path, const QUuid& shortcutID, bool custom,
                                                             const QStringList& stillNamed) const
{
    const QString text = path.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (isManagedPath(text))
        return text;
    return importIcon(text, shortcutID, custom, stillNamed);
}

AppSettings ShortcutIconStore::migrateExternalIconPaths(AppSettings settings) const
{
    for (ShortcutItem& shortcut : settings.shortcuts) {
        if (!shortcut.iconImagePath)
            continue;
        const QString path = shortcut.iconImagePath->trimmed();
        if (path.isEmpty())
            continue;
        const bool alsoDefault = shortcut.defaultIconImagePath && *shortcut.defaultIconImagePath == *shortcut.iconImagePath;
        std::optional<QString> moved;
        if (isManagedPath(path)) {
            moved = path;
        } else {
            // A picked image takes the picked place; the supplied default icon stays where it is.
            const QStringList stillNamed =
                alsoDefault || !shortcut.defaultIconImagePath ? QStringList() : QStringList{*shortcut.defaultIconImagePath};
            moved = importIcon(path, shortcut.id, !alsoDefault, stillNamed);
        }
        if (!moved)
            continue;
        if (alsoDefault)
            shortcut.defaultIconImagePath = *moved;
        shortcut.iconImagePath = *moved;
    }
    return settings;
}

void ShortcutIconStore::forgetAfterImport(const QStringList& paths) const
{
    for (const QString& path : paths)
        m_images->dropImage(path);
    auto* self = const_cast<ShortcutIconStore*>(this);
    auto forget = [self] {
        ++self->m_generation;
        self->m_settled.clear();
        Q_EMIT self->imagesLoaded();
    };
    if (QThread::currentThread() == thread())
        forget();
    else
        QMetaObject::invokeMethod(self, forget, Qt::QueuedConnection);
}

std::optional<QImage> ShortcutIconStore::configuredImage(const ShortcutItem& shortcut) const
{
    if (shortcut.resolvedIconStyle() == ShortcutIconStyle::text) {
        if (!shortcut.textIcon || !m_textIcons)
            return std::nullopt;
        return m_textIcons(*shortcut.textIcon);
    }
    return m_images->configuredImage(shortcut);
}

ShortcutIconStore::Lookup ShortcutIconStore::settled(const QString& key) const
{
    if (const std::optional<QImage>* answer = m_settled.object(key))
        return {true, *answer};
    return {};
}

ShortcutIconStore::Lookup ShortcutIconStore::lookUpConfiguredImage(const ShortcutItem& shortcut)
{
    if (shortcut.resolvedIconStyle() == ShortcutIconStyle::text)
        return {true, configuredImage(shortcut)};
    const QString key = configuredKey(shortcut);
    if (Lookup answer = settled(key); answer.known)
        return answer;
    enqueue({key, [shortcut](ShortcutIconImages& images) { return images.configuredImage(shortcut); }});
    return {};
}

ShortcutIconStore::Lookup ShortcutIconStore::lookUpDefaultImage(const QString& target)
{
    if (target.trimmed().isEmpty())
        return {true, std::nullopt};
    const QString key = defaultKey(target);
    if (Lookup answer = settled(key); answer.known)
        return answer;
    enqueue({key, [target](ShortcutIconImages& images) { return images.defaultImage(target); }});
    return {};
}

void ShortcutIconStore::enqueue(Pending pending)
{
    if (m_inFlight.contains(pending.key))
        return;
    m_inFlight.insert(pending.key);
    m_pending.append(std::move(pending));
    if (m_dispatchQueued)
        return;
    // Misses asked for in one turn of the event loop go out as one batch.
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(this, [this] { dispatch(); }, Qt::QueuedConnection);
}

void ShortcutIconStore::dispatch()
{
    m_dispatchQueued = false;
    if (m_pending.isEmpty())
        return;
    if (m_lanes.empty()) {
        const int lanes = std::clamp(QThread::idealThreadCount(), 1, kMaximumLanes);
        for (int lane = 0; lane < lanes; ++lane)
            m_lanes.push_back(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.shortcut-icons")));
    }
    const qsizetype laneCount = std::min<qsizetype>(static_cast<qsizetype>(m_lanes.size()), m_pending.size());
    QList<QList<Pending>> shares(laneCount);
    for (qsizetype index = 0; index < m_pending.size(); ++index)
        shares[index % laneCount].append(std::move(m_pending[index]));
    m_pending.clear();
    const quint64 generation = m_generation;
    for (qsizetype lane = 0; lane < laneCount; ++lane) {
        m_lanes[static_cast<size_t>(lane)]->async(
            [images = m_images, share = std::move(shares[lane]), guard = QPointer<ShortcutIconStore>(this), generation] {
                QList<QPair<QString, std::optional<QImage>>> results;
                results.reserve(share.size());
                for (const Pending& pending : share)
                    results.append({pending.key, pending.load(*images)});
                // The store waits for its lanes when it goes, so it outlives this job.
                if (ShortcutIconStore* store = guard.data())
                    QMetaObject::invokeMethod(
                        store,
                        [guard, generation, results = std::move(results)] {
                            if (guard)
                                guard->settle(generation, results);
                        },
                        Qt::QueuedConnection);
            });
    }
}

void ShortcutIconStore::settle(quint64 generation, const QList<QPair<QString, std::optional<QImage>>>& results)
{
    for (const auto& [key, image] : results) {
        m_inFlight.remove(key);
        // An answer loaded before an import may show the replaced file: it is asked for again.
        if (generation == m_generation)
            m_settled.insert(key, new std::optional<QImage>(image));
    }
    Q_EMIT imagesLoaded();
}

} // namespace quaymark
