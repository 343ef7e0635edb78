#pragma once

#include "Services/TrackpadLaunchpadGestureService.hpp"

namespace quaymark {

class PanelController;

// The trackpad gestures' effects on the main panel, as start-up wires them.
namespace TrackpadPanelActions {

TrackpadGestureActions make(PanelController& panel, TrackpadLaunchpadGestureService& gestures);

// The gesture-opened application drawer goes away with the panel's gesture presentation; pinned
// and preview-window reasons stay.
void closeGestureApplicationDrawer(PanelController& panel, TrackpadLaunchpadGestureService& gestures);

// A shown panel hides for the user (menu, context menu and edge hover; the gesture drawer with
// them); a hidden one shows on the screen the user works on, taking the keyboard.
void toggleMainPanel(PanelController& panel, TrackpadLaunchpadGestureService& gestures);

} // namespace TrackpadPanelActions

} // namespace quaymark
