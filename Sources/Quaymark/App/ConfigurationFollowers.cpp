#include "App/ConfigurationFollowers.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/CenteredPanelMotion.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QPointer>

namespace quaymark::ConfigurationFollowers {

namespace {
void applyStoredTheme(QuaymarkAppearance& appearance, const QuaymarkConfigurationStore& store)
{
    const QuaymarkTheme stored = store.withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.theme; });
    if (stored != appearance.theme())
        appearance.applyTheme(stored);
}
} // namespace

QMetaObject::Connection followTheme(QuaymarkAppearance& appearance, QuaymarkConfigurationStore& store)
{
    applyStoredTheme(appearance, store);
    return QObject::connect(&store, &QuaymarkConfigurationStore::changed, &appearance,
                            [&appearance, &store] { applyStoredTheme(appearance, store); });
}

void followPanelAnimation(QuaymarkConfigurationStore& store)
{
    QPointer<QuaymarkConfigurationStore> watched(&store);
    QuaymarkMotion::setPanelAnimationEnabledProvider([watched] {
        if (!watched)
            return true;
        return watched->withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.panelAnimationEnabled; });
    });
}

void followPanelAnimationStyle(PanelController& panel, QuaymarkConfigurationStore& store)
{
    QPointer<QuaymarkConfigurationStore> watched(&store);
    panel.setPanelAnimationStyleProvider([watched] {
        if (!watched)
            return PanelAnimationStyle::off;
        return watched->withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.panelAnimationStyle; });
    });
    panel.setCenteredPanelAnimationProviders(
        [watched] { return watched && CenteredPanelMotion::isEnabled(*watched); },
        [watched] {
            if (!watched)
                return CenteredPanelAnimationStyle::off;
            return watched->withConfiguration(
                [](const QuaymarkConfiguration& c) { return c.appearance.centeredPanelAnimationStyle; });
        });
}

} // namespace quaymark::ConfigurationFollowers
