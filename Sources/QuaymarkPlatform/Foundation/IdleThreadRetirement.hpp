#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QThreadPool>

namespace quaymark {

// Gives a Qt thread pool the idle retirement of the queues' pool: at rest it holds no thread.
inline void retireIdleThreads(QThreadPool& pool)
{
    pool.setExpiryTimeout(int(std::chrono::milliseconds(SerialQueue::idleThreadRetirement).count()));
}

} // namespace quaymark
