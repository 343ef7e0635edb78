#pragma once

// The pointer brought onto a widget of the started program through the X server, as a user's hand
// rests on it: the widget scrolled into view by the program first (no wheel is part of the move).
#include "Quaymark/App/X11StartupUser.hpp"
#include "Support/UnchangedFor.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace quaymark::testing {

// The pointer moved along a path onto that point of the widget where the server shows it, once the
// widget rests in its window and the window on the screen; whether the widget then has the
// server's crossing (it is under the pointer). Says what it found when it does not.
inline bool hoverOn(X11StartupUser& user, QWidget* widget, QPoint point)
{
    const QPointer<QWidget> target(widget);
    if (!target)
        return false;
    // Scrolled again while waiting: a list laid out late has no range to scroll by at first.
    const auto inWindow = [&] {
        for (QWidget* up = target ? target->parentWidget() : nullptr; up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(target, 0, 0);
        return target && target->visibleRegion().contains(point) ? std::optional(target->mapTo(target->window(), point)) : std::nullopt;
    };
    auto rests = unchangedFor(10, inWindow);
    if (!user.stepUntil([&] { return rests() && inWindow(); }) || !target) {
        qWarning("hoverOn: the widget does not come to rest in view");
        return false;
    }
    const std::optional<QPoint> at = user.onScreen(target, point);
    if (!at || !QGuiApplication::primaryScreen()->geometry().contains(*at)) {
        qWarning("hoverOn: the widget is not on the screen (%s)",
                 at ? qPrintable(QStringLiteral("at %1,%2").arg(at->x()).arg(at->y())) : "its window does not rest");
        return false;
    }
    if (!user.moveOnto(*at)) {
        const quint32 under = user.keyboard().windowUnderPointer();
        const QWindow* window = QGuiApplication::topLevelAt(*at);
        QWidget* grabber = QWidget::mouseGrabber();
        qWarning("hoverOn: the program got no pointer event at %d,%d (server pointer %d,%d over window 0x%x, the program's "
                 "window there 0x%x, pointer grabbed at the server %d, grabber %s, popup %s)",
                 at->x(), at->y(), user.keyboard().pointerPosition().x(), user.keyboard().pointerPosition().y(), under,
                 window ? quint32(window->winId()) : 0u, user.keyboard().pointerGrabbedElsewhere(),
                 grabber ? grabber->metaObject()->className() : "none",
                 QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none");
        return false;
    }
    // A widget that came to the pointer's place while the pointer stood still has no crossing from
    // the server (it comes with motion): the hand moves a pixel off and back onto the widget's
    // place as it is then, twice at most.
    std::optional<QPoint> aim = at;
    for (int nudge = 0;; ++nudge) {
        if (user.stepUntil([&] { return target && target->underMouse(); }, nudge < 2 ? 10000 : 30000))
            return true;
        QWidget* under = QApplication::widgetAt(*aim);
        qWarning("hoverOn: at %d,%d the widget is not under the pointer, %s is", aim->x(), aim->y(),
                 under ? under->metaObject()->className() : "no widget");
        if (nudge == 2 || !target || !inWindow())
            return false;
        aim = user.onScreen(target, point);
        if (!aim)
            return false;
        user.moveAlong(*aim + QPoint(1, 1));
        if (!user.moveOnto(*aim))
            return false;
    }
}

} // namespace quaymark::testing
