#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"

#include <memory>

namespace quaymark::platform {

class SimulatedDesktop;

// The installed applications of the simulated desktop as bundles: identifier and display name,
// found by bundle path or by the demo catalogue's desktop entry "<identifier>.desktop".
class SimulatedApplicationBundles final : public ApplicationBundles {
public:
    explicit SimulatedApplicationBundles(std::weak_ptr<const SimulatedDesktop> desktop);
    std::optional<BundleMetadata> metadata(const QString& bundlePath) const override;

private:
    std::weak_ptr<const SimulatedDesktop> m_desktop;
};

} // namespace quaymark::platform
