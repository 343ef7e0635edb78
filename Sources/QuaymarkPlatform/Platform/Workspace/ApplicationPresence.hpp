#pragma once

#include "Platform/Workspace/RunningApplication.hpp"

namespace quaymark::platform {

// The program's own presence among the applications: whether it shows in the Dock (regular) or
// runs as an accessory, and bringing it to the front. Main thread only.
class ApplicationPresence {
public:
    virtual ~ApplicationPresence() = default;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void activateIgnoringOtherApps() = 0;
};

// Hosts without a Dock keep the policy as a value; activation is counted.
class InMemoryApplicationPresence final : public ApplicationPresence {
public:
    explicit InMemoryApplicationPresence(ActivationPolicy policy = ActivationPolicy::Accessory)
        : m_policy(policy)
    {
    }
    ActivationPolicy activationPolicy() const override { return m_policy; }
    void setActivationPolicy(ActivationPolicy policy) override { m_policy = policy; }
    void activateIgnoringOtherApps() override { ++m_activations; }
    int activations() const { return m_activations; }

private:
    ActivationPolicy m_policy;
    int m_activations = 0;
};

} // namespace quaymark::platform
