#include "Foundation/Deadline.hpp"

namespace quaymark {

bool waitUntil(const Clock& clock, Sleeper& sleeper, Duration timeout, const std::function<bool()>& condition,
               Duration interval)
{
    return pollUntil(Deadline(clock, timeout), sleeper, condition, std::max(interval, Duration(1)));
}

} // namespace quaymark
