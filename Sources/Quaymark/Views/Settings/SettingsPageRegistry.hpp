#pragma once

#include "Support/Settings/SettingsCategory.hpp"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace quaymark {

class SettingsView;

// What start-up gives every settings window it makes: a builder per page, the few page headers
// of their own, the sheets, and the helpers that live as long as one window's view.
struct SettingsPageRegistry {
    using PageBuilder = std::function<QWidget*(SettingsView& view)>;

    // The page content of a category; a missing one shows nothing below the header. A page is
    // built anew each time it is selected and deleted when another one is.
    QHash<SettingsCategory, PageBuilder> pages;
    // A header in place of the standard one (the Permissions and Browser pages).
    QHash<SettingsCategory, PageBuilder> headers;
    // Sheets over the window, by the view state that drives them: the permission details of a
    // permission id, the licence of an open-source component's id.
    std::function<QWidget*(SettingsView& view, const QString& permissionID)> permissionDetailsSheet;
    std::function<QWidget*(SettingsView& view, const QString& licenseID)> openSourceLicenseSheet;
    // Run once for each new view, in order, after its state exists and before it is first shown:
    // helpers made here are children of the view (find them with view.findChild<T*>()).
    std::vector<std::function<void(SettingsView& view)>> attachments;
};

} // namespace quaymark
