#pragma once

namespace quaymark {

class AppState;
class PanelView;

// The panel's player widget: built over the central state; hovering its stack opens the
// window-preview drawer for the players' pseudo application.
namespace PlayerWidgetWiring {

void installInPanel(PanelView& content, AppState& state);

} // namespace PlayerWidgetWiring

} // namespace quaymark
