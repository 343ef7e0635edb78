#pragma once

#include "AppTrashHelperErrorCode.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// The outcome of one move through the root Trash helper.
struct AppTrashHelperClientResult {
    bool success = false;
    // Where the helper put the item in the Trash.
    std::optional<QString> destinationPath;
    AppTrashHelperErrorCode errorCode = AppTrashHelperErrorCode::none;
    // The program's own localised text for the code (or for the time-out or the lost connection).
    QString message;
    bool didTimeOut = false;
    // The helper's own text, shown only as a detail under the message.
    QString detail;
    // No trusted helper took the request: none listens, the peer is not the trusted user, or the
    // connection ended before a reply.
    bool isConnectionFailure = false;

    friend bool operator==(const AppTrashHelperClientResult&, const AppTrashHelperClientResult&) = default;
};

// The localised text of a result code (empty for none).
QString appTrashHelperErrorText(AppTrashHelperErrorCode code);

} // namespace quaymark
