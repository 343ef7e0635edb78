#pragma once

namespace quaymark {

class PanelView;
class QuaymarkConfigurationStore;

// Tells the user on the panel that a newer version wrote the settings file, what start-up reset in
// it and where the file as it was is kept (once, when the panel is made), and that saving fails
// (once per run of failures; the notice goes when a save succeeds again).
namespace ConfigurationNoticeWiring {
void installInPanel(QuaymarkConfigurationStore& store, PanelView& panel);
}

} // namespace quaymark
