#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace quaymark {

// Runs `work` on a pool thread and `done` with its answer on the main thread.
template <typename Work, typename Done>
void runOffMainThread(Work work, Done done)
{
    SerialQueue::runConcurrently([work = std::move(work), done = std::move(done)]() mutable {
        auto answer = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), answer = std::move(answer)]() mutable { done(answer); },
            Qt::QueuedConnection);
    });
}

} // namespace quaymark
