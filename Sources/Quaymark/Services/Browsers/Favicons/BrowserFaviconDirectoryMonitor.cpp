#include "Services/Browsers/Favicons/BrowserFaviconDirectoryMonitor.hpp"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quaymark {

BrowserFaviconDirectoryMonitor::BrowserFaviconDirectoryMonitor(std::shared_ptr<platform::FileEvents> events)
    : m_events(std::move(events))
    , m_queue(QStringLiteral("com.quaymark.Quaymark.browserFaviconMonitor"))
{
}

BrowserFaviconDirectoryMonitor::~BrowserFaviconDirectoryMonitor()
{
    m_queue.async([this] {
        m_isClosing = true;
        m_onChange = nullptr;
        cancelSources();
    });
    // Once the watches are gone no handler runs; jobs they queued meanwhile find m_isClosing.
    m_queue.waitUntilIdle();
}

const QStringList& BrowserFaviconDirectoryMonitor::observedFileNames()
{
    static const QStringList names{QStringLiteral("Favicons"),           QStringLiteral("Favicons-wal"),
                                   QStringLiteral("Favicons-shm"),       QStringLiteral("favicons.sqlite"),
                                   QStringLiteral("favicons.sqlite-wal"), QStringLiteral("favicons.sqlite-shm")};
    return names;
}

void BrowserFaviconDirectoryMonitor::update(const QStringList& folders, ChangeHandler onChange)
{
    QStringList cleaned;
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (!path.isEmpty() && !cleaned.contains(path))
            cleaned.append(path);
    }
    std::sort(cleaned.begin(), cleaned.end());
    m_queue.async([this, cleaned = std::move(cleaned), onChange = std::move(onChange)]() mutable {
        if (m_isClosing)
            return;
        m_onChange = std::move(onChange);
        if (cleaned == m_folders)
            return;
        m_folders = std::move(cleaned);
        rebuildSources();
    });
}

void BrowserFaviconDirectoryMonitor::stop()
{
    m_queue.async([this] {
        m_folders.clear();
        m_onChange = nullptr;
        cancelSources();
    });
}

void BrowserFaviconDirectoryMonitor::rebuildSources()
{
    cancelSources();
    if (m_isClosing)
        return;
    ++m_rebuilds;
    for (const QString& folder : std::as_const(m_folders)) {
        addSource(folder, folder, true);
        const QDir dir(folder);
        for (const QString& name : observedFileNames()) {
            const QString file = dir.filePath(name);
            if (QFileInfo(file).isFile())
                addSource(file, folder, false);
        }
    }
}

void BrowserFaviconDirectoryMonitor::addSource(const QString& path, const QString& notificationPath, bool rebuildAfterEvent)
{
    if (!m_events || m_sources.contains(path))
        return;
    const quint64 generation = m_sourceGeneration;
    std::unique_ptr<platform::FileEvents::Watch> watch =
        m_events->watch(path, [this, generation, notificationPath, rebuildAfterEvent](const platform::FileEvents::Event& event) {
            const bool rebuild = rebuildAfterEvent || event.isGone;
            m_queue.async([this, generation, notificationPath, rebuild] { handleEvent(generation, notificationPath, rebuild); });
        });
    if (watch)
        m_sources.insert(path, std::shared_ptr<platform::FileEvents::Watch>(std::move(watch)));
}

void BrowserFaviconDirectoryMonitor::handleEvent(quint64 generation, const QString& notificationPath, bool rebuild)
{
    if (m_isClosing || generation != m_sourceGeneration)
        return;
    if (m_onChange)
        m_onChange(notificationPath);
    if (rebuild)
        m_queue.async([this] { rebuildSources(); });
}

void BrowserFaviconDirectoryMonitor::cancelSources()
{
    ++m_sourceGeneration;
    m_sources.clear();
}

QStringList BrowserFaviconDirectoryMonitor::watchedPaths()
{
    m_queue.waitUntilIdle();
    QStringList paths = m_queue.submit([this] { return QStringList(m_sources.keys()); }).result();
    std::sort(paths.begin(), paths.end());
    return paths;
}

int BrowserFaviconDirectoryMonitor::rebuildCount()
{
    m_queue.waitUntilIdle();
    return m_queue.submit([this] { return m_rebuilds; }).result();
}

} // namespace quaymark
