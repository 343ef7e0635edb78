#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <optional>

using quaymark::testing::ScopedEnvironmentVariable;

namespace {

constexpr const char* kName = "QUAYMARK_SCOPED_VARIABLE_TEST";

std::optional<QByteArray> current()
{
    return qEnvironmentVariableIsSet(kName) ? std::optional(qgetenv(kName)) : std::nullopt;
}

} // namespace

// Whatever the scope does, the variable is put back as it was: unset, empty or a value.
TEST(ScopedEnvironmentVariable, PutsBackExactlyWhatWasThere)
{
    const std::optional<QByteArray> states[] = {std::nullopt, QByteArray(""), QByteArray("before")};
    for (const std::optional<QByteArray>& before : states) {
        for (const std::optional<QByteArray>& during : states) {
            SCOPED_TRACE(::testing::Message() << (before ? before->constData() : "<unset>") << " -> " << (during ? during->constData() : "<unset>"));
            if (before)
                qputenv(kName, *before);
            else
                qunsetenv(kName);
            {
                const ScopedEnvironmentVariable scoped(kName, during);
                EXPECT_EQ(current(), during);
                EXPECT_EQ(scoped.previous(), before);
            }
            EXPECT_EQ(current(), before);
        }
    }
    qunsetenv(kName);
}
