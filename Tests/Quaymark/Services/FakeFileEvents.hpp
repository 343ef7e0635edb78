#pragma once

#include "Platform/System/FileEvents.hpp"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

namespace quaymark {

// File events the test sends itself: fire() calls the handlers of a watched path on the calling
// thread. Watches are made only for paths that exist, as the real backend does.
class FakeFileEvents final : public platform::FileEvents {
public:
    std::unique_ptr<Watch> watch(const QString& path, Handler handler) override
    {
        if (!QFileInfo::exists(path))
            return nullptr;
        const QMutexLocker locker(&m_registry->lock);
        if (m_registry->refused.contains(path))
            return nullptr;
        const quint64 id = m_registry->nextID++;
        m_registry->watches.emplace(id, Registered{path, std::move(handler)});
        ++m_registry->createdCount;
        return std::make_unique<FakeWatch>(m_registry, id);
    }

    void fire(const QString& path, bool isGone = false)
    {
        std::vector<Handler> handlers;
        {
            const QMutexLocker locker(&m_registry->lock);
            for (const auto& [id, registered] : m_registry->watches) {
                if (registered.path == path)
                    handlers.push_back(registered.handler);
            }
        }
        for (const Handler& handler : handlers)
            handler(Event{path, isGone});
    }

    // The backend lost events: every handler hears of it.
    void fireOverflow()
    {
        std::vector<std::pair<QString, Handler>> handlers;
        {
            const QMutexLocker locker(&m_registry->lock);
            for (const auto& [id, registered] : m_registry->watches)
                handlers.emplace_back(registered.path, registered.handler);
        }
        for (const auto& [path, handler] : handlers)
            handler(Event{path, false, true});
    }

    QStringList watchedPaths() const
    {
        const QMutexLocker locker(&m_registry->lock);
        QStringList paths;
        for (const auto& [id, registered] : m_registry->watches)
            paths.append(registered.path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    int createdCount() const
    {
        const QMutexLocker locker(&m_registry->lock);
        return m_registry->createdCount;
    }
    void refuse(const QString& path)
    {
        const QMutexLocker locker(&m_registry->lock);
        m_registry->refused.append(path);
    }

private:
    struct Registered {
        QString path;
        Handler handler;
    };
    struct Registry {
        QMutex lock;
        std::map<quint64, Registered> watches;
        QStringList refused;
        quint64 nextID = 1;
        int createdCount = 0;
    };
    class FakeWatch final : public Watch {
    public:
        FakeWatch(std::shared_ptr<Registry> registry, quint64 id) : m_registry(std::move(registry)), m_id(id) {}
        ~FakeWatch() override
        {
            const QMutexLocker locker(&m_registry->lock);
            m_registry->watches.erase(m_id);
        }

    private:
        std::shared_ptr<Registry> m_registry;
        quint64 m_id;
    };
    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
};

} // namespace quaymark
