#pragma once

namespace quaymark {

namespace platform {
class ShowDesktop;
}

// The show-desktop action of the trackpad gestures: the desktop's show-desktop mode is switched,
// so a second action brings the windows back.
namespace DesktopGestureActionService {

// Any thread. Without a backend, or when the desktop refuses, the failure is logged and nothing
// else happens.
void showDesktop(platform::ShowDesktop* desktop);

} // namespace DesktopGestureActionService

} // namespace quaymark
