#include "Models/Browsers/Favicons/BrowserFaviconObservation.hpp"

namespace quaymark::BrowserFaviconObservationPolicy {

BrowserFaviconObservationChanges changes(const BrowserFaviconObservations& previous, const BrowserFaviconObservations& current)
{
    BrowserFaviconObservationChanges result;
    for (const BrowserFaviconObservation& observation : current) {
        const auto before = previous.constFind(observation.runtimeID);
        if (before == previous.constEnd() || before->key != observation.key) {
            result.changedKeys.insert(observation.key);
            if (!observation.isLoading)
                result.loadingUnknownKeys.insert(observation.key);
            else if (!*observation.isLoading)
                result.settledKeys.insert(observation.key);
            continue;
        }
        if (!before->isLoading)
            continue;
        if (!*before->isLoading && observation.isLoading == true)
            result.changedKeys.insert(observation.key); // loading again
        else if (*before->isLoading && observation.isLoading != true)
            result.settledKeys.insert(observation.key); // loading ended
    }
    return result;
}

} // namespace quaymark::BrowserFaviconObservationPolicy
