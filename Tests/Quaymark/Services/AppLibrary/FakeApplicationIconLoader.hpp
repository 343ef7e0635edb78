#pragma once

#include "Services/AppLibrary/Icons/ApplicationIconLoader.hpp"

#include <QColor>
#include <QSet>
#include <QThread>

#include <mutex>
#include <utility>

namespace quaymark {

// Gives a one-colour icon per target and records what it was asked for and on which thread.
// Ids in fromDisk count as served from the disk cache; all others as rendered.
class FakeApplicationIconLoader final : public ApplicationIconLoader {
public:
    ApplicationIconLoadResult load(const LaunchpadIconTarget& target) override
    {
        std::lock_guard lock(m_mutex);
        m_loaded.append(target);
        m_threads.insert(QThread::currentThread());
        QImage icon(4, 4, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor::fromRgb(QRgb(qHash(target.appURL.toString()) & 0xffffffu)));
        return {icon, m_fromDisk.contains(target.id)};
    }
    void retainOnly(const QList<QUrl>& appURLs) override
    {
        std::lock_guard lock(m_mutex);
        m_retained.append(appURLs);
    }

    void retainChanges(const QList<QUrl>& added, const QList<QUrl>& removed) override
    {
        std::lock_guard lock(m_mutex);
        m_changes.append({QSet<QUrl>(added.cbegin(), added.cend()), QSet<QUrl>(removed.cbegin(), removed.cend())});
    }

    void setFromDisk(QSet<QString> ids)
    {
        std::lock_guard lock(m_mutex);
        m_fromDisk = std::move(ids);
    }
    QList<LaunchpadIconTarget> loaded() const
    {
        std::lock_guard lock(m_mutex);
        return m_loaded;
    }
    QStringList loadedIDs() const
    {
        QStringList ids;
        for (const LaunchpadIconTarget& target : loaded())
            ids.append(target.id);
        return ids;
    }
    QList<QList<QUrl>> retained() const
    {
        std::lock_guard lock(m_mutex);
        return m_retained;
    }
    // Each retainChanges: what came, what went.
    QList<std::pair<QSet<QUrl>, QSet<QUrl>>> changes() const
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }
    QSet<QThread*> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    QList<LaunchpadIconTarget> m_loaded;
    QList<QList<QUrl>> m_retained;
    QList<std::pair<QSet<QUrl>, QSet<QUrl>>> m_changes;
    QSet<QString> m_fromDisk;
    QSet<QThread*> m_threads;
};

} // namespace quaymark
