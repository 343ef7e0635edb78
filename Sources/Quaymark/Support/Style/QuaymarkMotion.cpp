#include "Support/Style/QuaymarkMotion.hpp"

#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace quaymark::QuaymarkMotion {

namespace {
std::mutex providerMutex;
std::function<bool()>& provider()
{
    static std::function<bool()> installed;
    return installed;
}
std::atomic<bool>& reduceFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}
} // namespace

void setPanelAnimationEnabledProvider(std::function<bool()> next)
{
    std::lock_guard lock(providerMutex);
    provider() = std::move(next);
}

bool panelAnimationEnabled()
{
    std::function<bool()> current;
    {
        std::lock_guard lock(providerMutex);
        current = provider();
    }
    return current ? current() : true;
}

void setReduceMotion(bool reduce)
{
    reduceFlag().store(reduce);
}

std::optional<bool> reduceMotionOverride(const QByteArray& environmentValue)
{
    const QByteArray value = environmentValue.trimmed();
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return std::nullopt;
}

bool reduceMotion()
{
    const std::optional<bool> forced = reduceMotionOverride(qgetenv("QUAYMARK_REDUCE_MOTION"));
    return forced ? *forced : reduceFlag().load();
}

bool smallAnimationsAllowed()
{
    return panelAnimationEnabled() && !reduceMotion();
}

} // namespace quaymark::QuaymarkMotion
