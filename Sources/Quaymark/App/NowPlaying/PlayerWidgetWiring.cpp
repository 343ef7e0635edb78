#include "App/NowPlaying/PlayerWidgetWiring.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerWidgetView.hpp"

#include <QPointer>

namespace quaymark {

void PlayerWidgetWiring::installInPanel(PanelView& content, AppState& appState)
{
    AppState* state = &appState;
    QPointer<PanelView> panel(&content);
    content.setPlayerWidgetFactory([state, panel](QWidget* parent) -> QWidget* {
        auto* widget = new PlayerWidgetView(*state, 7, 10, 2, parent);
        // Hovering the stack opens the window-preview drawer for the players' pseudo application.
        widget->setStackHoverHandler([panel](bool hovering, const QRect& frame) {
            if (!panel)
                return;
            HorizontalAppHoverPresentation presentation;
            presentation.titleProvider = [] {
                return std::optional(QuaymarkL10n::string(QStringLiteral("player.title"), QStringLiteral("Now Playing")));
            };
            presentation.actionsProvider = [] { return QList<HorizontalAppHoverAction>(); };
            panel->hoverWindowPreview(PlayerStackDrawer::pseudoApp(), hovering, QuaymarkScreens::toAppKit(QRectF(frame)),
                                      presentation);
        });
        return widget;
    });
}

} // namespace quaymark
