#pragma once

#include "Platform/Workspace/KeyboardCapture.hpp"

#include <QByteArray>

namespace quaymark::platform {

// The whole keyboard taken with an active grab of the root window on a connection of its own:
// the server sends every key (media keys too, passive grabs of other clients do not fire while
// it is held) to that connection, which drops them. Ends when the hold goes or the server does.
class X11KeyboardCapture final : public KeyboardCapture {
public:
    // Empty display name: $DISPLAY.
    explicit X11KeyboardCapture(QByteArray displayName = {});

    std::expected<std::unique_ptr<KeyboardCaptureHold>, KeyboardCaptureFailure> capture(std::function<void()> lost) override;

private:
    QByteArray m_displayName;
};

} // namespace quaymark::platform
