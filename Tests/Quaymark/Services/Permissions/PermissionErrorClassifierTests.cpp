#include "Services/Permissions/PermissionErrorClassifier.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace quaymark {
namespace permission_error_classifier_tests {

using platform::FileError;

struct ClassifierCase {
    const char* name;
    FileError error;
    bool denied;
};

class PermissionErrorClassifierTable : public ::testing::TestWithParam<ClassifierCase> {};

TEST_P(PermissionErrorClassifierTable, FindsADenialAnywhereInTheChain)
{
    EXPECT_EQ(PermissionErrorClassifier::isPOSIXAccessDenied(GetParam().error), GetParam().denied);
}

FileError deepChain(int depth, int innermost)
{
    FileError error = FileError::posix(innermost, QStringLiteral("open"), QStringLiteral("/x"));
    for (int level = 0; level < depth; ++level)
        error = FileError::posix(EIO, QStringLiteral("copy"), QStringLiteral("/x")).causedBy(std::move(error));
    return error;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, PermissionErrorClassifierTable,
    ::testing::Values(
        ClassifierCase{"accessDeniedItself", FileError::posix(EACCES, "open", "/a"), true},
        ClassifierCase{"notPermittedItself", FileError::posix(EPERM, "rename", "/a"), true},
        ClassifierCase{"otherCode", FileError::posix(ENOSPC, "write", "/a"), false},
        ClassifierCase{"noCode", FileError{}, false},
        ClassifierCase{"deniedTwoLevelsDown", deepChain(2, EACCES), true},
        ClassifierCase{"deniedDeepDown", deepChain(200, EPERM), true},
        ClassifierCase{"onlyOtherCodesDown", deepChain(5, ENOENT), false},
        ClassifierCase{"deniedInTheSecondOfSeveralCauses",
                       FileError::posix(EIO, "move", "/a")
                           .causedBy(FileError::posix(EXDEV, "rename", "/a"))
                           .causedBy(FileError::posix(EIO, "remove", "/a").causedBy(FileError::posix(EACCES, "unlink", "/a/b"))),
                       true}),
    [](const ::testing::TestParamInfo<ClassifierCase>& info) { return std::string(info.param.name); });

} // namespace permission_error_classifier_tests
} // namespace quaymark
