#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace quaymark {

// Runs a blocking permission reading somewhere and hands its result to `deliver` on the thread of
// `context`. A context destroyed before delivery drops the result.
template <class Reading>
using PermissionReadingExecutor =
    std::function<void(QObject* context, std::function<Reading()> read, std::function<void(Reading)> deliver)>;

namespace PermissionReadingExecutors {

// Reads on the shared pool and delivers through the context's event loop.
template <class Reading>
PermissionReadingExecutor<Reading> worker()
{
    return [](QObject* context, std::function<Reading()> read, std::function<void(Reading)> deliver) {
        QPointer<QObject> target(context);
        SerialQueue::runConcurrently([target, read = std::move(read), deliver = std::move(deliver)]() mutable {
            Reading reading = read();
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target.data(),
                [target, reading = std::move(reading), deliver = std::move(deliver)] {
                    if (target)
                        deliver(reading);
                },
                Qt::QueuedConnection);
        });
    };
}

} // namespace PermissionReadingExecutors

} // namespace quaymark
