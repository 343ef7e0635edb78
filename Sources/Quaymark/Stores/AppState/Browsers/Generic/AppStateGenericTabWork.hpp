#pragma once

#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QFuture>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>

namespace quaymark {

template <typename Work, typename Done>
void AppState::runOnGenericTabProcess(qint32 ownerPID, quint64 generation, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!coordinator) {
        done(*this, std::optional<Result>());
        return;
    }
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    // Work on one browser process never overlaps; a newer interaction makes queued work moot.
    QFuture<std::optional<Result>> future =
        coordinator->serializedFuture(ownerPID, [gate, generation, work = std::move(work)]() mutable -> std::optional<Result> {
            if (!gate->isCurrent(generation))
                return std::nullopt;
            return work();
        });
    [](QPointer<AppState> self, QFuture<std::optional<Result>> pending, Done finish) -> QCoro::Task<void> {
        const std::optional<Result> result = co_await pending;
        if (self)
            finish(*self, result);
    }(QPointer<AppState>(this), std::move(future), std::move(done));
}

} // namespace quaymark
