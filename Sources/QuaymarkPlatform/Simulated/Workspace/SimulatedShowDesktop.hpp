#pragma once

#include "Platform/Workspace/ShowDesktop.hpp"

#include <mutex>

namespace quaymark::platform {

// The show-desktop mode of a desktop without a window manager of its own: kept in memory, with a
// count of the requests made.
class SimulatedShowDesktop final : public ShowDesktop {
public:
    bool isShowingDesktop() const override;
    std::expected<void, QString> setShowingDesktop(bool showing) override;

    // Makes every later request fail (a desktop that refuses the mode).
    void setRefuses(bool refuses);
    int requestCount() const;

private:
    mutable std::mutex m_lock;
    bool m_showing = false;
    bool m_refuses = false;
    int m_requests = 0;
};

} // namespace quaymark::platform
