#include "Foundation/NotificationCenter.hpp"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace quaymark {

NotificationCenter::~NotificationCenter()
{
    for (const auto& observer : m_observers)
        QObject::disconnect(observer.destroyedConnection);
}

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::observe(const QString& name, QObject* context, Handler handler,
                                                           QObject* sender)
{
    Q_ASSERT(context);
    QMutexLocker lock(&m_mutex);
    Observer observer;
    observer.id = m_nextId++;
    observer.name = name;
    observer.context = context;
    observer.sender = sender;
    observer.filtersSender = sender != nullptr;
    observer.handler = std::make_shared<Handler>(std::move(handler));
    const ObserverId id = observer.id;
    observer.destroyedConnection =
        QObject::connect(context, &QObject::destroyed, context, [this, id] { removeObserver(id); });
    m_observers.push_back(std::move(observer));
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    QMutexLocker lock(&m_mutex);
    auto it = std::find_if(m_observers.begin(), m_observers.end(), [id](const Observer& o) { return o.id == id; });
    if (it == m_observers.end())
        return;
    QObject::disconnect(it->destroyedConnection);
    m_observers.erase(it);
}

void NotificationCenter::removeObservers(QObject* context)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_observers, [context](const Observer& o) {
        if (o.context != context)
            return false;
        QObject::disconnect(o.destroyedConnection);
        return true;
    });
}

int NotificationCenter::observerCount(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(std::count_if(m_observers.begin(), m_observers.end(),
                                          [&](const Observer& o) { return o.name == name && o.context; }));
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    struct Target {
        ObserverId id;
        QPointer<QObject> context;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Target> targets;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& o : m_observers) {
            if (o.name != name || !o.context)
                continue;
            if (o.filtersSender && o.sender != object)
                continue;
            targets.push_back({o.id, o.context, o.handler});
        }
    }
    const Notification notification{name, object, userInfo};
    for (const auto& target : targets) {
        QObject* context = target.context.data();
        if (!context)
            continue;
        if (context->thread() == QThread::currentThread()) {
            // An observer removed by an earlier handler of this post is not called.
            bool stillObserving = false;
            {
                QMutexLocker lock(&m_mutex);
                stillObserving = std::any_of(m_observers.begin(), m_observers.end(),
                                             [&](const Observer& o) { return o.id == target.id; });
            }
            if (stillObserving)
                (*target.handler)(notification);
        } else {
            auto handler = target.handler;
            QMetaObject::invokeMethod(context, [handler, notification] { (*handler)(notification); },
                                      Qt::QueuedConnection);
        }
    }
}

} // namespace quaymark
