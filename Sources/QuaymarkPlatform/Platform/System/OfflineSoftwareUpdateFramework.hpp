#pragma once

#include "Platform/System/SoftwareUpdater.hpp"

namespace quaymark::platform {

// The stand-in for builds without an update feed: it starts, and every check ends in an error
// saying so. It never downloads or installs anything.
class OfflineSoftwareUpdateFramework final : public SoftwareUpdateFramework {
public:
    static constexpr int noFeedCode = 2;

    bool hasFeed() const override { return false; }

    std::unique_ptr<SoftwareUpdater> makeUpdater(SoftwareUpdaterUserDriver& driver,
                                                 SoftwareUpdaterDelegate& delegate) override;
};

} // namespace quaymark::platform
