#pragma once

// The application drawer opened as a user does on a real X server: the panel shown, a click on its
// Apps shortcut through XTest, and the drawer's view once its window holds the keyboard and its
// search field the keys.
#include "Quaymark/App/X11StartupUser.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <functional>

namespace quaymark::testing {

// The drawer's view, or none with the case failed and why. A drawer still open from an earlier
// opening is used again (a click would close it).
inline ApplicationDrawerView* applicationDrawerFromThePanel(X11StartupUser& user, PanelController& panel,
                                                            ApplicationDrawerController& application,
                                                            const std::function<bool(const std::function<bool()>&)>& runUntil)
{
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    const auto fails = [&](const char* why) -> ApplicationDrawerView* {
        ADD_FAILURE() << why << " (the server's input focus: " << user.keyboard().inputFocus() << ")";
        return nullptr;
    };
    if (!runUntil([&] { return panel.isShown(); }))
        return fails("the panel did not show");
    if (!application.isPanelVisible() && !user.clickDrawerShortcut(DrawerShortcutKind::application))
        return fails("the Apps shortcut did not come to rest on screen");
    ApplicationDrawerView* view = nullptr;
    runUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* candidate = qobject_cast<ApplicationDrawerView*>(widget); candidate && candidate->isVisible())
                view = candidate;
        return application.isPanelVisible() && view;
    });
    if (!view)
        return fails("the click opened no drawer");
    if (!user.holdsTheKeyboard(view->window()->windowHandle()))
        return fails("the drawer did not take the keyboard");
    if (!runUntil([&] { return view->searchField()->hasFocus(); }))
        return fails("the search field did not take the focus");
    return view;
}

} // namespace quaymark::testing
