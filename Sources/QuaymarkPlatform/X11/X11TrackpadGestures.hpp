#pragma once

#include "Platform/Workspace/Multitouch.hpp"
#include "X11/X11GestureDecoders.hpp"

#include <QByteArray>

#include <memory>

namespace quaymark::platform {

// The touchpads of an X11 display as a trackpad framework: the XInput 2.4 pinch and swipe
// gestures the server sends to the root window, on a connection of their own, turned into
// contact frames (X11GestureDecoders). The devices are the slave pointers with a gesture class
// (touchpads under the libinput driver, XWayland's gesture device). Gestures reach the root only
// over windows whose programs do not take gestures themselves. Events are selected only while a
// device runs with a callback; frames are delivered on the main thread.
class X11TrackpadGestures final : public Multitouch {
public:
    // Asks the server which XInput it offers; nullptr when no X server answers.
    static std::shared_ptr<X11TrackpadGestures> probe(const QByteArray& displayName = {});

    const X11GestureSupport& support() const { return m_support; }
    // A connection that listens for gestures; nullptr when the server offers none.
    std::shared_ptr<MultitouchBridge> load() override;
    // The server's gestures give finger counts and a gesture's centre, never the fingers' places.
    bool reportsContactPositions() const override { return false; }

private:
    X11TrackpadGestures(QByteArray displayName, X11GestureSupport support)
        : m_displayName(std::move(displayName)), m_support(std::move(support))
    {
    }

    QByteArray m_displayName;
    X11GestureSupport m_support;
};

} // namespace quaymark::platform
