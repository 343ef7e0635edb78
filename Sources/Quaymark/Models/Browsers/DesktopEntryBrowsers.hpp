#pragma once

#include "Models/Browsers/BrowserCapabilityCatalog.hpp"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quaymark {

// The engine a free desktop's browser is built on.
enum class DesktopEntryBrowserEngine { gecko, chromium };

// A browser of a free desktop as its desktop entry names it: entry ids (without ".desktop"),
// StartupWMClass values and Exec program names, each compared case-insensitively.
struct DesktopEntryBrowser {
    QString name;
    DesktopEntryBrowserEngine engine = DesktopEntryBrowserEngine::gecko;
    QStringList entryIds;
    QStringList startupWMClasses;
    QStringList execNames;

    bool operator==(const DesktopEntryBrowser&) const = default;
};

// What a running application's desktop entry says of it; any field may be empty.
struct DesktopEntryIdentity {
    QString entryId; // with or without ".desktop"
    QString startupWMClass;
    QString exec; // the Exec line or the program's path
};

// Browsers recognised by their desktop entries. They have no scripting on this desktop, so their
// tabs are read through accessibility. Immutable; callable from any thread.
namespace DesktopEntryBrowsers {

const std::vector<DesktopEntryBrowser>& rows();
// The entry id first, then the window class, then the program Exec runs.
std::optional<DesktopEntryBrowser> match(const DesktopEntryIdentity& identity);
// An application known by one name (its entry id where it has an entry): the name is tried as an
// entry id, a window class and a program name, in that order.
std::optional<DesktopEntryBrowser> matchIdentifier(const QString& identifier);
// The catalogue's row of such a browser: no scripting, its recent activity by its engine.
KnownBrowserCapability capability(const QString& identifier, const DesktopEntryBrowser& browser);

} // namespace DesktopEntryBrowsers
} // namespace quaymark
