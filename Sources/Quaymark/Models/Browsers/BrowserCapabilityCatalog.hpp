#pragma once

#include "Models/Permissions/AutomationPermissionTarget.hpp"
#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Models/Browsers/BrowserTabMoveCapability.hpp"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace quaymark {

// Which browser family's recent activity a browser reports.
enum class BrowserRecentActivityFamily { chromium, safari, firefox, generic };

// One known browser.
struct KnownBrowserCapability {
    QString bundleIdentifier;
    // How the browser-program classification files this browser (a browser kind).
    BrowserProgramKind programKind = BrowserProgramKind::otherBrowser;
    // Listing its tabs sends it Apple Events.
    bool inventoryRequiresAutomation = false;
    std::optional<BrowserTabMoveCapability> moveCapability;
    // Without a move capability, a bundle confirmed as Chromium-based may still use the chromium route.
    bool detectsChromiumCapability = false;
    // The name it answers to in scripts and in the Automation list.
    std::optional<QString> automationAppName;
    BrowserRecentActivityFamily recentActivityFamily = BrowserRecentActivityFamily::generic;

    bool operator==(const KnownBrowserCapability&) const = default;
};

// The fixed table of browsers known by bundle identifier. Immutable; callable from any thread.
namespace BrowserCapabilityCatalog {

const std::vector<KnownBrowserCapability>& rows();
// Lower-cased bundle identifier to its row.
const QHash<QString, KnownBrowserCapability>& knownBrowserByBundleIdentifier();
// Trimmed and lower-cased before the lookup; absent or blank identifiers find nothing.
std::optional<KnownBrowserCapability> knownBrowser(const std::optional<QString>& bundleIdentifier);
// The Automation target needed to list the browser's tabs: none when listing needs none. The
// name is `appName` unless empty; the identifier is the table's spelling.
std::optional<AutomationPermissionTarget> inventoryAutomationTarget(const std::optional<QString>& bundleIdentifier,
                                                                    const QString& appName);
// The Automation target needed to act on the browser's tabs by script: browsers with a move
// capability; Arc and unlisted bundles only when detected as Chromium. The identifier is kept as
// the caller wrote it.
std::optional<AutomationPermissionTarget> actionAutomationTarget(const std::optional<QString>& bundleIdentifier,
                                                                 const QString& appName, bool isCachedChromiumBrowser);
// A browser's scripting name to its bundle identifier ("Google Chrome Canary" is looked up as
// "Chrome Canary"); none for a name the table does not list.
std::optional<QString> bundleIdentifierForBrowserName(const QString& name);

} // namespace BrowserCapabilityCatalog
} // namespace quaymark
