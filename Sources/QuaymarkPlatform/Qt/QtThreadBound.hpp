#pragma once

#include <QObject>
#include <QThread>

#include <memory>

namespace quaymark::platform {

// A shared QObject whose last holder may be a job on another thread: it is deleted on the thread it
// lives on, so its socket notifiers and timers are never torn down from elsewhere.
template <class T>
std::shared_ptr<T> threadBoundShared(T* object)
{
    return std::shared_ptr<T>(object, [](T* doomed) {
        if (!doomed)
            return;
        if (QThread::currentThread() == doomed->thread())
            delete doomed;
        else
            doomed->deleteLater();
    });
}

} // namespace quaymark::platform
