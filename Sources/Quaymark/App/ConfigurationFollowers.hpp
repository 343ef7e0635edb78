#pragma once

#include <QMetaObject>

namespace quaymark {

class QuaymarkAppearance;
class QuaymarkConfigurationStore;
class PanelController;

// Hands the stored configuration's values to the UI kit's readers, which know no store.
namespace ConfigurationFollowers {

// Applies the stored theme now and again after every accepted configuration change; disconnect
// the returned connection to stop.
QMetaObject::Connection followTheme(QuaymarkAppearance& appearance, QuaymarkConfigurationStore& store);
// Panel animation is read from the store's current configuration, under its lock, at each ask.
void followPanelAnimation(QuaymarkConfigurationStore& store);
// The side panel's reveal plays the store's `panelAnimationStyle`, and the centred panel its
// `centeredPanelAnimationStyle` while the centred animation is switched on; read at each show and
// hide.
void followPanelAnimationStyle(PanelController& panel, QuaymarkConfigurationStore& store);

} // namespace ConfigurationFollowers

} // namespace quaymark
