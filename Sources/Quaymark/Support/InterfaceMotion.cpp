#include "Support/InterfaceMotion.hpp"

#include "Stores/QuaymarkConfigurationStore.hpp"

namespace quaymark {

namespace {

std::function<bool()>& policyStorage()
{
    static std::function<bool()> policy;
    return policy;
}

} // namespace

bool InterfaceMotion::animationsAllowed()
{
    const auto& policy = policyStorage();
    return policy ? policy() : true;
}

void InterfaceMotion::setPolicy(std::function<bool()> policy)
{
    policyStorage() = std::move(policy);
}

std::function<bool()> InterfaceMotion::configurationPolicy(const QuaymarkConfigurationStore& store,
                                                           std::function<bool()> reduceMotion)
{
    return [&store, reduceMotion = std::move(reduceMotion)] {
        const bool enabled = store.withConfiguration(
            [](const QuaymarkConfiguration& configuration) { return configuration.appearance.panelAnimationEnabled; });
        return enabled && !(reduceMotion && reduceMotion());
    };
}

} // namespace quaymark
