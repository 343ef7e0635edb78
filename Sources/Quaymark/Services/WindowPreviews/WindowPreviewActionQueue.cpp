#include "Services/WindowPreviews/WindowPreviewActionQueue.hpp"

#include <qcoro/qcorofuture.h>

namespace quaymark {

QCoro::Task<bool> WindowPreviewActionQueue::run(Operation operation)
{
    auto future = submit(std::move(operation));
    co_return co_await future;
}

} // namespace quaymark
