#pragma once

#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"

namespace quaymark {

class PanelController;

// The trackpad gestures' effects on the main panel, as start-up wires them.
namespace TrackpadPanelActions {

TrackpadGestureActions make(PanelController& panel, TrackpadLaunchpadGestureService& gestures);

// The gesture-opened application drawer goes away with the panel's gesture presentation; pinned
// and preview-window reasons stay.
void closeGestureApplicationDrawer(PanelController& panel, TrackpadLaunchpadGestureService& gestures);

} // namespace TrackpadPanelActions

} // namespace quaymark
