#include "Support/QuaymarkMotion.hpp"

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
    static std::atomic<bool> flag{qEnvironmentVariableIntValue("QUAYMARK_REDUCE_MOTION") == 1};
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

bool reduceMotion()
{
    return reduceFlag().load();
}

bool smallAnimationsAllowed()
{
    return panelAnimationEnabled() && !reduceMotion();
}

} // namespace quaymark::QuaymarkMotion
