#include "Support/Widgets/VisibleAlert.hpp"

#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QMessageBox>

namespace quaymark::VisibleAlert {

int run(QMessageBox& alert, platform::ApplicationPresence& presence, const ModalRunner& modal)
{
    const platform::ActivationPolicy remembered = presence.activationPolicy();
    // Floating level; the window joins every workspace where the window manager supports it.
    alert.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    presence.setActivationPolicy(platform::ActivationPolicy::Regular);
    presence.activateIgnoringOtherApps();

    const std::optional<QuaymarkDisplay> screen = QuaymarkWindowStyle::interactionScreen(nullptr);
    alert.adjustSize();
    const QSizeF size(alert.size());
    const QRectF frame = QuaymarkScreens::toTopLeft(QRectF(QuaymarkScreenSelection::centredOrigin(size, screen), size));
    if (QScreen* target = QuaymarkWindowStyle::qtScreen(screen))
        alert.setScreen(target);
    alert.move(frame.topLeft().toPoint());

    alert.show();
    alert.raise();
    alert.activateWindow();
    const int response = modal ? modal(alert) : alert.exec();
    presence.setActivationPolicy(remembered);
    return response;
}

} // namespace quaymark::VisibleAlert
