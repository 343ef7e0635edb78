#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

// Runs the window actions one after the other, in the order they were queued, each on the
// queue's own thread and never two at once. A caller that stops waiting does not cancel its
// operation: it still runs in its turn.
class WindowPreviewActionQueue {
public:
    using Operation = std::function<bool()>;

    WindowPreviewActionQueue() : m_queue(QStringLiteral("com.quaymark.window-preview-actions")) {}

    QFuture<bool> submit(Operation operation) { return m_queue.submit(std::move(operation)); }
    // Resumes the caller on its own thread with the operation's flag.
    QCoro::Task<bool> run(Operation operation);

    // Blocks until every operation queued so far has run (tests, shutdown).
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

private:
    SerialQueue m_queue;
};

} // namespace quaymark
