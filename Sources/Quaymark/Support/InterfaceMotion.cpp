#include "Support/InterfaceMotion.hpp"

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

} // namespace quaymark
