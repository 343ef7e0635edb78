#include "Services/LinkPreviews/LinkShortcutPreview.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Platform/Accessibility/AppBindings.hpp"
#include "Platform/System/FileEvents.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace quaymark {

struct LinkShortcutPreview::Watches {
    std::vector<std::unique_ptr<platform::FileEvents::Watch>> live;
};

LinkShortcutPreview::LinkShortcutPreview(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.linkHandlers")))
    , m_watches(std::make_unique<Watches>())
{
    watch();
}

LinkShortcutPreview::~LinkShortcutPreview()
{
    // The watches go first: no handler runs once they are gone.
    m_watches.reset();
    m_queue.reset();
}

bool LinkShortcutPreview::supports(const ShortcutItem& shortcut)
{
    return shortcut.kind == ShortcutKind::scheme && !drawerShortcutKind(shortcut) && shortcut.id != TrashShortcut::id
           && shortcut.value != TrashShortcut::address && !shortcut.value.trimmed().isEmpty();
}

std::optional<QString> LinkShortcutPreview::handlerKey(const ShortcutItem& shortcut)
{
    if (!supports(shortcut) || localFileURL(shortcut))
        return std::nullopt;
    return shortcut.value.trimmed();
}

std::optional<std::optional<QUrl>> LinkShortcutPreview::cachedHandler(const ShortcutItem& shortcut) const
{
    const auto key = handlerKey(shortcut);
    if (!key)
        return std::optional<QUrl>();
    const auto found = m_cache.constFind(*key);
    if (found == m_cache.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QUrl> LinkShortcutPreview::handlerAppURL(const ShortcutItem& shortcut)
{
    if (const auto cached = cachedHandler(shortcut))
        return *cached;
    lookUpHandler(shortcut, [this](const std::optional<QUrl>&) { Q_EMIT handlersChanged(); });
    return std::nullopt;
}

void LinkShortcutPreview::lookUpHandler(const ShortcutItem& shortcut, std::function<void(std::optional<QUrl>)> done)
{
    if (const auto cached = cachedHandler(shortcut)) {
        if (done)
            done(*cached);
        return;
    }
    const QString key = *handlerKey(shortcut);
    auto& waiting = m_waiting[key];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1)
        return;
    const auto bindings = m_environment.bindings;
    m_queue->async([bindings, key, generation = m_generation, weak = QPointer<LinkShortcutPreview>(this)] {
        std::optional<QUrl> handler = bindings ? lookUp(*bindings, key) : std::nullopt;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, key, generation, handler = std::move(handler)] {
                if (weak)
                    weak->finish(key, generation, handler);
            },
            Qt::QueuedConnection);
    });
}

std::optional<QUrl> LinkShortcutPreview::lookUp(const platform::AppBindings& bindings, const QString& linkText)
{
    const QUrl url(linkText, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const auto application = bindings.defaultApplicationForContentType(QStringLiteral("x-scheme-handler/") + url.scheme().toLower());
    if (!application || application->isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(*application);
}

void LinkShortcutPreview::finish(const QString& key, int generation, std::optional<QUrl> handler)
{
    // An answer read before the associations changed is handed on but not kept.
    if (generation == m_generation && !m_cache.contains(key)) {
        if (m_cacheOrder.size() >= maximumCachedHandlers)
            m_cache.remove(m_cacheOrder.takeFirst());
        m_cache.insert(key, handler);
        m_cacheOrder.append(key);
    }
    const auto waiting = m_waiting.take(key);
    for (const auto& done : waiting) {
        if (done)
            done(handler);
    }
}

void LinkShortcutPreview::dropCache()
{
    ++m_generation;
    m_cache.clear();
    m_cacheOrder.clear();
    Q_EMIT cacheDropped();
    Q_EMIT handlersChanged();
}

void LinkShortcutPreview::watch()
{
    m_watches->live.clear();
    if (!m_environment.fileEvents)
        return;
    QSet<QString> watched;
    for (const QString& path : m_environment.watchedPaths) {
        QString target = path;
        if (!QFileInfo::exists(target))
            target = QFileInfo(path).absolutePath();
        if (target.isEmpty() || watched.contains(target) || !QFileInfo::exists(target))
            continue;
        watched.insert(target);
        auto handle = m_environment.fileEvents->watch(target, [weak = QPointer<LinkShortcutPreview>(this)](const platform::FileEvents::Event&) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (!weak)
                        return;
                    weak->dropCache();
                    // A replaced file (written by a rename) is watched anew.
                    weak->watch();
                },
                Qt::QueuedConnection);
        });
        if (handle)
            m_watches->live.push_back(std::move(handle));
    }
}

} // namespace quaymark
