#include "Platform/Workspace/ProcessRecords.hpp"
#include "Simulated/Workspace/SimulatedProcessRecords.hpp"

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace ancestry_tests {

// A chain 100 ← 101 ← ... ← 100 + length - 1 under pid 1, and a process that is its own parent.
void fillChain(SimulatedProcessRecords& records, int length)
{
    records.set(100, {1, 0, std::nullopt});
    for (int i = 1; i < length; ++i)
        records.set(100 + i, {100 + i - 1, 0, std::nullopt});
    records.set(7, {7, 0, std::nullopt});
}

struct AncestryCase {
    const char* name;
    qint32 pid;
    qint32 ancestor;
    bool expected;
};

class Ancestry : public ::testing::TestWithParam<AncestryCase> {};

TEST_P(Ancestry, FollowsParentsWithinTheBoundAndStopsAtWhatItCannotRead)
{
    SimulatedProcessRecords records;
    fillChain(records, 40);
    EXPECT_EQ(descendsFrom(records, GetParam().pid, GetParam().ancestor), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ancestry,
                         ::testing::Values(AncestryCase{"itself", 105, 105, true}, AncestryCase{"parent", 105, 104, true},
                                           AncestryCase{"atTheBound", 100 + maximumProcessAncestry, 100, true},
                                           AncestryCase{"pastTheBound", 100 + maximumProcessAncestry + 1, 100, false},
                                           AncestryCase{"child", 104, 105, false}, AncestryCase{"ownParentNeverEnds", 7, 3, false},
                                           AncestryCase{"unknown", 999, 100, false}, AncestryCase{"noPid", 0, 100, false},
                                           AncestryCase{"noAncestor", 105, 0, false}),
                         [](const ::testing::TestParamInfo<AncestryCase>& info) { return std::string(info.param.name); });

} // namespace ancestry_tests
} // namespace quaymark::platform
