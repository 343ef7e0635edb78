#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

namespace quaymark {

// Where the window-preview services run their blocking platform reads: the thread pool in the
// program, inline in tests that want every step on one thread.
using WindowPreviewBackground = std::function<void(std::function<void()>)>;

inline WindowPreviewBackground windowPreviewThreadPool()
{
    return [](std::function<void()> work) { SerialQueue::runConcurrently(std::move(work)); };
}

// Runs work on the main thread, later (queued even when called there).
inline void postToMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace quaymark
