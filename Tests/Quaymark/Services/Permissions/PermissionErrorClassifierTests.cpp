#include "Services/Permissions/PermissionErrorClassifier.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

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


using Node = ErrorGraphNode;

std::shared_ptr<Node> node(Node::Domain domain, int code)
{
    return Node::make(domain, code);
}

// Each case builds its graph and gives back the links to cut afterwards, so cycles free.
struct GraphCase {
    const char* name;
    std::function<std::shared_ptr<Node>(std::vector<std::shared_ptr<Node>>& keep)> build;
    bool denied;
};

class PermissionErrorGraphTable : public ::testing::TestWithParam<GraphCase> {};

TEST_P(PermissionErrorGraphTable, WalksEveryLinkOnce)
{
    std::vector<std::shared_ptr<Node>> keep;
    const std::shared_ptr<Node> root = GetParam().build(keep);
    keep.push_back(root);
    EXPECT_EQ(PermissionErrorClassifier::isPOSIXAccessDenied(root), GetParam().denied);
    for (const auto& n : keep) {
        if (!n)
            continue;
        n->underlying.reset();
        n->detailedErrors.clear();
        n->multipleUnderlyingErrors.clear();
        n->namedDetailedErrors.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, PermissionErrorGraphTable,
    ::testing::Values(
        GraphCase{"posixAccessDenied", [](auto&) { return node(Node::Domain::posix, EACCES); }, true},
        GraphCase{"posixNotPermitted", [](auto&) { return node(Node::Domain::posix, EPERM); }, true},
        GraphCase{"posixNoSuchFile", [](auto&) { return node(Node::Domain::posix, ENOENT); }, false},
        GraphCase{"otherDomainWithThirteen", [](auto&) { return node(Node::Domain::other, 13); }, false},
        GraphCase{"fileDomainWithOne", [](auto&) { return node(Node::Domain::file, 1); }, false},
        GraphCase{"noError", [](auto&) { return std::shared_ptr<Node>(); }, false},
        GraphCase{"fileErrorOverAnUnderlyingDenial",
                  [](auto&) {
                      auto root = node(Node::Domain::file, 257);
                      root->underlying = node(Node::Domain::posix, EACCES);
                      return root;
                  },
                  true},
        GraphCase{"denialTwoLevelsDownInSeveralUnderlying",
                  [](auto&) {
                      auto middle = node(Node::Domain::other, 4);
                      middle->multipleUnderlyingErrors = {node(Node::Domain::posix, ENOENT), node(Node::Domain::posix, EPERM)};
                      auto root = node(Node::Domain::other, 3);
                      root->multipleUnderlyingErrors = {node(Node::Domain::file, 4), middle};
                      return root;
                  },
                  true},
        GraphCase{"denialInDetailedErrors",
                  [](auto&) {
                      auto root = node(Node::Domain::file, 512);
                      root->detailedErrors = {node(Node::Domain::file, 4), node(Node::Domain::posix, EACCES)};
                      return root;
                  },
                  true},
        GraphCase{"denialInNamedDetailedErrors",
                  [](auto&) {
                      auto root = node(Node::Domain::file, 512);
                      root->namedDetailedErrors = {node(Node::Domain::posix, EPERM)};
                      return root;
                  },
                  true},
        GraphCase{"itsOwnUnderlyingError",
                  [](auto&) {
                      auto root = node(Node::Domain::file, 4);
                      root->underlying = root;
                      return root;
                  },
                  false},
        GraphCase{"aCycleThroughListsWithTheDenialBeyondIt",
                  [](auto& keep) {
                      auto a = node(Node::Domain::other, 1);
                      auto b = node(Node::Domain::other, 2);
                      a->detailedErrors = {b};
                      b->multipleUnderlyingErrors = {a, a};
                      b->underlying = node(Node::Domain::posix, EACCES);
                      keep.push_back(b);
                      return a;
                  },
                  true},
        GraphCase{"aCycleWithoutADenial",
                  [](auto& keep) {
                      auto a = node(Node::Domain::posix, EIO);
                      auto b = node(Node::Domain::posix, ENOSPC);
                      a->underlying = b;
                      b->underlying = a;
                      b->detailedErrors = {a, b};
                      keep.push_back(b);
                      return a;
                  },
                  false},
        GraphCase{"aSharedErrorReachedTwice",
                  [](auto&) {
                      auto shared = node(Node::Domain::posix, ENOENT);
                      auto root = node(Node::Domain::file, 4);
                      root->underlying = shared;
                      root->detailedErrors = {shared, shared};
                      return root;
                  },
                  false}),
    [](const ::testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

} // namespace permission_error_classifier_tests
} // namespace quaymark
