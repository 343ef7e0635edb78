#pragma once

#include "Models/BrowserProgramKind.hpp"
#include "Models/BrowserTabMoveCapability.hpp"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace quaymark {

// One known browser. The browser-tab subsystem adds its own columns (recent-activity family)
// beside these.
struct KnownBrowserCapability {
    QString bundleIdentifier;
    bool inventoryRequiresAutomation = false;
    std::optional<BrowserTabMoveCapability> moveCapability;
    // Without a move capability, a bundle confirmed as Chromium-based may still use the chromium route.
    bool detectsChromiumCapability = false;
    std::optional<QString> automationAppName;
    // How the browser-program classification files this browser (a browser kind).
    BrowserProgramKind programKind = BrowserProgramKind::otherBrowser;
};

// The fixed table of browsers known by bundle identifier. Immutable; callable from any thread.
namespace BrowserCapabilityCatalog {

const std::vector<KnownBrowserCapability>& rows();
// Lower-cased bundle identifier to its row.
const QHash<QString, KnownBrowserCapability>& knownBrowserByBundleIdentifier();
// Trimmed and lower-cased before the lookup; absent or blank identifiers find nothing.
std::optional<KnownBrowserCapability> knownBrowser(const std::optional<QString>& bundleIdentifier);
// A browser's scripting name to its bundle identifier ("Google Chrome Canary" is looked up as
// "Chrome Canary"); none for a name the table does not list.
std::optional<QString> bundleIdentifierForBrowserName(const QString& name);

} // namespace BrowserCapabilityCatalog
} // namespace quaymark
