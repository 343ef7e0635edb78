#include "Stores/TabMoves/PendingGenericTabMovePresentation.hpp"

#include "Services/TabMoves/BrowserTabMovePresentationReconciler.hpp"

namespace quaymark {

std::optional<PendingGenericTabMovePresentation>
PendingGenericTabMovePresentation::start(const GenericTabMap& published, const GenericTabInfo& source,
                                         const WindowInfo& destinationWindow, int destinationIndex, Duration now)
{
    const auto laid =
        BrowserTabMovePresentationReconciler::applyingConfirmedMove(published, source, destinationWindow, destinationIndex);
    if (!laid || laid->isSettled)
        return std::nullopt;
    return PendingGenericTabMovePresentation{source, destinationWindow, destinationIndex, published, laid->tabsByWindowID,
                                             false, now};
}

PendingGenericTabMovePresentation::Reconciled PendingGenericTabMovePresentation::reconcile(GenericTabMap scan,
                                                                                           Duration now) const
{
    if (now - startedAt > lifetime) {
        if (!isConfirmed && scan == optimisticTabsByWindowID)
            return {originalTabsByWindowID, false};
        return {std::move(scan), false};
    }
    auto laid = BrowserTabMovePresentationReconciler::applyingConfirmedMove(scan, source, destinationWindow, destinationIndex);
    if (!laid)
        return {std::move(scan), true};
    return {std::move(laid->tabsByWindowID), !laid->isSettled};
}

std::optional<PendingGenericTabMovePresentation::GenericTabMap>
PendingGenericTabMovePresentation::rollback(const GenericTabMap& published) const
{
    if (published != optimisticTabsByWindowID)
        return std::nullopt;
    return originalTabsByWindowID;
}

} // namespace quaymark
