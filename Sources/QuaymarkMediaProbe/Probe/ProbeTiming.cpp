#include "ProbeTiming.hpp"

#include <chrono>
#include <thread>

namespace quaymark::probe {

bool SystemProbeTiming::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                                double seconds, const std::function<bool()>& done)
{
    const auto bound = std::chrono::duration<double>(seconds < 0 ? 0 : seconds);
    return condition.wait_for(lock, std::chrono::duration_cast<std::chrono::steady_clock::duration>(bound), done);
}

void SystemProbeTiming::sleepFor(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double SystemProbeTiming::now() const
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace quaymark::probe
