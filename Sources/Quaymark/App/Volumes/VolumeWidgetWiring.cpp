#include "App/Volumes/VolumeWidgetWiring.hpp"

#include "App/Volumes/VolumeCardEnvironmentWiring.hpp"

#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerPlacementModel.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Volumes/VolumeCardView.hpp"
#include "Views/Volumes/VolumeStackDrawer.hpp"
#include "Views/Volumes/VolumeStackDrawerSection.hpp"
#include "Views/Volumes/VolumeWidgetView.hpp"

#include <QPointer>

namespace quaymark::VolumeWidgetWiring {

VolumeCardMaker cards(AppState& state)
{
    VolumeCardMaker maker;
    maker.make = [&state](const MountedVolumeInfo& volume, double width, QWidget* target, QWidget* parent) -> QWidget* {
        return new VolumeCardView(volumeCardEnvironment(state), volume, width, target, parent);
    };
    maker.update = [](QWidget* card, const MountedVolumeInfo& volume) {
        if (auto* view = qobject_cast<VolumeCardView*>(card))
            view->setVolume(volume);
    };
    return maker;
}

void installInPanel(PanelView& panel, AppState& state, Scheduler& scheduler)
{
    QPointer<PanelView> owner(&panel);
    panel.setVolumeWidgetFactory([&state, &scheduler, owner](QWidget* parent) -> QWidget* {
        auto* widget = new VolumeWidgetView(state, cards(state), scheduler, parent);
        widget->setHoverWindowPreview([owner](const RunningAppInfo& app, bool hovering, const QRectF& frame,
                                              const HorizontalAppHoverPresentation& presentation) {
            if (owner)
                owner->hoverWindowPreview(app, hovering, frame, presentation);
        });
        return widget;
    });
}

std::function<WindowPreviewUtilityContent*(QWidget* parent)> drawerContent(WindowPreviewDrawerController& drawer,
                                                                           AppState& state)
{
    return [owner = QPointer<WindowPreviewDrawerController>(&drawer), &state](QWidget* parent) -> WindowPreviewUtilityContent* {
        if (!owner)
            return nullptr;
        VolumeStackDrawerSection::Hooks hooks;
        hooks.requestFrameReconcile = [owner] {
            if (owner)
                owner->requestFrameReconcile();
        };
        hooks.refreshTitle = [owner] {
            if (owner)
                owner->placement().refreshTitle();
        };
        hooks.refreshActions = [owner] {
            if (owner)
                owner->placement().refreshActions();
        };
        hooks.protectPanelAtPointer = [owner] {
            if (owner && owner->armPanelActionProtection)
                owner->armPanelActionProtection();
        };
        hooks.closeDrawer = [owner] {
            if (owner)
                owner->closeDrawer(false);
        };
        return new VolumeStackDrawerSection(state, cards(state), std::move(hooks), parent);
    };
}

void installContentHeight(WindowPreviewDrawerController& drawer, AppState& state)
{
    drawer.contentMetrics.volumeStackContentHeight = [state = QPointer<AppState>(&state)] {
        return state ? VolumeStackDrawer::contentHeight(*state) : 0.0;
    };
}

} // namespace quaymark::VolumeWidgetWiring
