#pragma once

#include "Views/Volumes/VolumeCardMaker.hpp"

#include <functional>

class QWidget;

namespace quaymark {

class AppState;
class PanelView;
class Scheduler;
class WindowPreviewDrawerController;
class WindowPreviewUtilityContent;

// Puts the volume stack into the main panel and the volumes section into the window-preview
// drawer, both over the central state's volumes and with the volume card view.
namespace VolumeWidgetWiring {

// The volume cards over the central state: marks and width read from it, actions reaching it.
VolumeCardMaker cards(AppState& state);
// The widget under the panel's list; its stack hover reaches the window-preview drawer.
void installInPanel(PanelView& panel, AppState& state, Scheduler& scheduler);
// The drawer's content for the volume stack's pseudo application, and its content height.
std::function<WindowPreviewUtilityContent*(QWidget* parent)> drawerContent(WindowPreviewDrawerController& drawer,
                                                                           AppState& state);
void installContentHeight(WindowPreviewDrawerController& drawer, AppState& state);

} // namespace VolumeWidgetWiring

} // namespace quaymark
