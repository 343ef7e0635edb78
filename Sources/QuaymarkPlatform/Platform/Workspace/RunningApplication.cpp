#include "Platform/Workspace/RunningApplication.hpp"

namespace quaymark::platform {

QString toRaw(ActivationPolicy policy)
{
    switch (policy) {
    case ActivationPolicy::Regular:
        return QStringLiteral("regular");
    case ActivationPolicy::Accessory:
        return QStringLiteral("accessory");
    case ActivationPolicy::Prohibited:
        return QStringLiteral("prohibited");
    }
    return {};
}

std::optional<ActivationPolicy> activationPolicyFromRaw(const QString& raw)
{
    for (auto policy : {ActivationPolicy::Regular, ActivationPolicy::Accessory, ActivationPolicy::Prohibited}) {
        if (toRaw(policy) == raw)
            return policy;
    }
    return std::nullopt;
}

} // namespace quaymark::platform
