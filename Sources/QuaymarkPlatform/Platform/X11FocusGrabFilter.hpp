#pragma once

#include <QAbstractNativeEventFilter>

namespace quaymark::platform {

// Keeps a key grab from looking like a lost keyboard. While a grabbed key is down (the main
// shortcut, say) the X server moves the keyboard to the grabbing window and tells the focused
// window with a FocusOut of mode NotifyGrab, or NotifyWhileGrabbed for a change during the grab;
// Qt would take either for the program losing the keyboard. This filter, installed on the
// application, drops those two, so only real focus changes reach Qt's windows.
class X11FocusGrabFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether an XCB event is a FocusOut caused by a grab.
    static bool isGrabFocusOut(const void* xcbEvent);
};

} // namespace quaymark::platform
