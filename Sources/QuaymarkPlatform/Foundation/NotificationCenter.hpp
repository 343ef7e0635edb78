#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace quaymark {

struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// Named notifications between components ("Quaymark.panelDidShow", ...).
// Observers are tied to a context object and go away with it. Delivery is synchronous when the
// poster runs on the context's thread, queued to the context's thread otherwise.
class NotificationCenter {
public:
    using ObserverId = quint64;
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;
    ~NotificationCenter();

    static NotificationCenter& shared();

    // sender: deliver only notifications posted with that object (nullptr: any).
    ObserverId observe(const QString& name, QObject* context, Handler handler, QObject* sender = nullptr);
    void removeObserver(ObserverId id);
    void removeObservers(QObject* context);

    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});
    int observerCount(const QString& name) const;

private:
    struct Observer {
        ObserverId id = 0;
        QString name;
        QPointer<QObject> context;
        QPointer<QObject> sender;
        bool filtersSender = false;
        QMetaObject::Connection destroyedConnection;
        std::shared_ptr<Handler> handler;
    };

    mutable QMutex m_mutex;
    std::vector<Observer> m_observers;
    ObserverId m_nextId = 1;
};

} // namespace quaymark
