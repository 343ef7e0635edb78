#pragma once

// A drag by a user's hand at the started program's real X server: the left button pressed where
// the server shows a point of a widget, and let go where the pointer is, through XTest.
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include <QGuiApplication>
#include <QPoint>
#include <QWidget>

namespace quaymark::testing {

// The pointer moved onto that point of the widget along a path and the left button pressed there;
// whether the program had the press.
inline bool pressOn(X11StartupUser& user, QWidget* widget, QPoint point)
{
    if (!hoverOn(user, widget, point))
        return false;
    user.keyboard().pressButton(1, true);
    return user.stepUntil([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); });
}

// The held left button let go where the pointer is; whether the program had the release.
inline bool releaseLeft(X11StartupUser& user)
{
    user.keyboard().pressButton(1, false);
    return user.stepUntil([] { return !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); });
}

} // namespace quaymark::testing
