#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace quaymark {

// One error of a failed operation with the errors it links to: its one underlying error and the
// lists of detailed and of several underlying errors. Nodes are shared, so a graph may link an
// error more than once or back to itself; whoever walks it keeps a visited set.
struct ErrorGraphNode {
    enum class Domain { posix, file, other };

    Domain domain = Domain::other;
    int code = 0;
    std::shared_ptr<ErrorGraphNode> underlying;
    std::vector<std::shared_ptr<ErrorGraphNode>> detailedErrors;
    std::vector<std::shared_ptr<ErrorGraphNode>> multipleUnderlyingErrors;
    // The detailed errors of operations that report them under their own name.
    std::vector<std::shared_ptr<ErrorGraphNode>> namedDetailedErrors;

    static std::shared_ptr<ErrorGraphNode> make(Domain domain, int code)
    {
        auto node = std::make_shared<ErrorGraphNode>();
        node->domain = domain;
        node->code = code;
        return node;
    }
};

} // namespace quaymark
