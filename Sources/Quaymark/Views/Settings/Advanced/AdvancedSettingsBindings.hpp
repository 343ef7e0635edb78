#pragma once

#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <functional>

class QWidget;

namespace quaymark {

// What the Advanced page reaches beyond the settings; each may stay empty.
struct AdvancedPageServices {
    // The process may use the accessibility interface; empty: it may.
    std::function<bool()> isAccessibilityTrusted;
    // Closes the tab-preview drawer and its session and stops the recorder (its stored previews stay).
    std::function<void()> stopTabPreviews;
    // Opens the settings window on the Advanced page (after a permission grant).
    std::function<void()> openAdvancedPage;
    // The menu-bar card and the window-layout shortcut recorder; empty: the row or section is left out.
    std::function<QWidget*(SettingsView& view)> menuBarCard;
    std::function<QWidget*(SettingsView& view)> windowLayoutShortcutRecorder;
    // What the auto-quit add sheet reads (the desktop's application folders, bundles, icons);
    // empty: only the running applications, without names from their bundles.
    std::function<AutoQuitAddSheetServices()> autoQuitSheet;
};

// On while window or tab previews are on. Setting writes both; turning off also stops the tab
// previews.
SettingsBinding<bool> previewEnhancementBinding(SettingsView& view, const AdvancedPageServices& services);
// Tab previews alone; turning them off stops them too.
SettingsBinding<bool> tabPreviewBinding(SettingsView& view, const AdvancedPageServices& services);

// Window management. Turning it on without Accessibility writes nothing yet: it asks the
// permission flow for Accessibility, whose action turns it on and reopens the Advanced page.
SettingsBinding<bool> windowManagementEnabledBinding(SettingsView& view, const AdvancedPageServices& services);

} // namespace quaymark
