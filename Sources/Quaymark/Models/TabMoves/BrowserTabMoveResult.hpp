#pragma once

#include <optional>

namespace quaymark {

enum class BrowserTabMoveFailure { nativeMoveFailed, urlUnavailable, destinationOpenFailed, sourceCloseFailed };

// The outcome of a tab move: moved natively, reopened in the destination (with or without the
// source closed), or failed with the step that failed.
struct BrowserTabMoveResult {
    enum class Kind { failed, moved, reopened, openedButSourceNotClosed };

    Kind kind = Kind::failed;
    std::optional<BrowserTabMoveFailure> failure; // set exactly when kind is failed

    static BrowserTabMoveResult failed(BrowserTabMoveFailure failure) { return {Kind::failed, failure}; }
    static BrowserTabMoveResult moved() { return {Kind::moved, std::nullopt}; }
    static BrowserTabMoveResult reopened() { return {Kind::reopened, std::nullopt}; }
    static BrowserTabMoveResult openedButSourceNotClosed() { return {Kind::openedButSourceNotClosed, std::nullopt}; }

    bool operator==(const BrowserTabMoveResult&) const = default;
};

} // namespace quaymark
