#pragma once

// A check the rest of a test case stands on: when it fails, the case ends there (gtest records the
// failure and the exception, then runs the next case) instead of reading an empty value.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace quaymark::test_checks {

struct CaseEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void endCase(const std::string& why)
{
    ADD_FAILURE() << why;
    throw CaseEnded(why);
}

// The value an optional or an expected holds; the case ends when it holds none.
template <typename Holder>
decltype(auto) required(Holder&& holder, const std::string& what = "the value")
{
    if (!holder.has_value())
        endCase(what + " is missing");
    return *std::forward<Holder>(holder);
}

// The pointer itself; the case ends when it is null.
template <typename Pointer>
Pointer nonNull(Pointer pointer, const std::string& what = "the object")
{
    if (pointer == nullptr)
        endCase(what + " is missing");
    return pointer;
}

} // namespace quaymark::test_checks
