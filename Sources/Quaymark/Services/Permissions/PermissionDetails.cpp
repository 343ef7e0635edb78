#include "Services/Permissions/PermissionDetails.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"

#include <QUrl>

#include <memory>
#include <mutex>

namespace quaymark {

namespace {

const QString vendorHelp = QStringLiteral("https://support.apple.com");
const QString fullDiskAccessHelpPath = QStringLiteral("/zh-cn/guide/mac-help/mchl211c911f/mac");

// The program has no web site: its privacy page is installed with its resources and opened from
// this computer. None when the resources lack it (the entry then shows no link).
QString permissionPrivacyPage()
{
    const QString page = ResourceLocator::resourcePath(QStringLiteral("Privacy/privacy.html"));
    if (page.isEmpty())
        return {};
    QUrl url = QUrl::fromLocalFile(page);
    url.setFragment(QStringLiteral("privacy"));
    return url.toString(QUrl::FullyEncoded);
}

// One entry per desktop wording, built once each on first use (the build reads the desktop's
// words); any thread. Each caller's lambda type gives it slots of its own.
template <class Build>
const PermissionDetails& permissionDesktopEntry(Build build)
{
    static std::mutex lock;
    static std::unique_ptr<const PermissionDetails> demo;
    static std::unique_ptr<const PermissionDetails> own;
    const std::lock_guard guard(lock);
    std::unique_ptr<const PermissionDetails>& slot = QuaymarkDesktopWords::isOwnDesktop() ? own : demo;
    if (!slot) {
        auto entry = std::make_unique<PermissionDetails>(build());
        // The user's own desktop has no vendor's help pages for these: the program's privacy page.
        if (QuaymarkDesktopWords::isOwnDesktop()) {
            entry->officialSource = PermissionOfficialSource::quaymark;
            entry->officialHelpURL = permissionPrivacyPage();
        }
        slot = std::move(entry);
    }
    return *slot;
}

} // namespace

QString PermissionOfficialSources::title(PermissionOfficialSource source)
{
    switch (source) {
    case PermissionOfficialSource::apple: return QuaymarkL10n::string("permission.source.apple", "Apple Documentation");
    case PermissionOfficialSource::quaymark: return QuaymarkL10n::string("permission.source.privacy", "Quaymark Privacy");
    }
    return {};
}

const PermissionDetails& PermissionDetails::accessibility()
{
    return permissionDesktopEntry([] {
        return PermissionDetails{
            QuaymarkL10n::string("permission.accessibility.title", "Accessibility"),
            QStringLiteral("accessibility"),
            QuaymarkL10n::string("permission.accessibility.summary",
                                 "For windows, menus, browser tabs, AI conversations, and keyboard shortcuts"),
            QuaymarkDesktopWords::text("permission.accessibility.definition",
                                 "macOS Accessibility permission lets Quaymark read and interact with windows, menus, "
                                 "buttons, and other accessibility elements in apps.",
                                 "The desktop's accessibility interface (AT-SPI) lets Quaymark read and interact with "
                                 "windows, menus, buttons, and other accessibility elements in apps."),
            QuaymarkL10n::string("permission.accessibility.features",
                                 "Used to switch or organize windows, click menus and buttons, read browser tabs and AI "
                                 "conversation lists, and perform keyboard or system shortcuts you trigger."),
            QuaymarkL10n::string("permission.accessibility.timing",
                                 "Used or requested only when you click a related feature. Background scans, scheduled "
                                 "refreshes, and hover preloading only check existing status and never show a permission "
                                 "prompt."),
            QuaymarkDesktopWords::text("permission.accessibility.data",
                                 "Reads only the app names, window titles, menus, buttons, tabs, and other interface "
                                 "details needed for the current action. Everything stays on your Mac.",
                                 "Reads only the app names, window titles, menus, buttons, tabs, and other interface "
                                 "details needed for the current action. Everything stays on this computer."),
            QuaymarkL10n::string("permission.accessibility.boundary",
                                 "Quaymark doesn't record keyboard input, continuously control other apps, or click "
                                 "anything without an explicit action."),
            QuaymarkL10n::string("permission.accessibility.denied",
                                 "Window and menu actions won't work. Shortcuts, file browsing, and other features remain "
                                 "available."),
            PermissionOfficialSource::apple,
            vendorHelp + QStringLiteral("/zh-cn/guide/mac-help/mh43185/mac"),
        };
    });
}

const PermissionDetails& PermissionDetails::screenRecording()
{
    return permissionDesktopEntry([] {
        return PermissionDetails{
            QuaymarkL10n::string("permission.screenRecording.title", "Screen Recording"),
            QStringLiteral("record.circle"),
            QuaymarkL10n::string("permission.screenRecording.summary", "For window and browser tab preview thumbnails"),
            QuaymarkDesktopWords::text("permission.screenRecording.definition",
                                 "macOS Screen Recording permission lets Quaymark capture a still image of an app window "
                                 "or the active browser tab for a preview card.",
                                 "The display server lets Quaymark capture a still image of an app window or the active "
                                 "browser tab for a preview card."),
            QuaymarkL10n::string("permission.screenRecording.features",
                                 "Used only by the optional Window Previews and Browser Tab Previews features."),
            QuaymarkL10n::string("permission.screenRecording.timing",
                                 "Screenshots are requested only while the panel is open and a preview card is visible. "
                                 "Background scans and hover checks never show a permission prompt."),
            QuaymarkDesktopWords::text("permission.screenRecording.data",
                                 "Window and tab images are resized and cached briefly in memory on this Mac. They are "
                                 "never saved to disk or uploaded.",
                                 "Window and tab images are resized and cached briefly in memory on this computer. They "
                                 "are never saved to disk or uploaded."),
            QuaymarkL10n::string("permission.screenRecording.boundary",
                                 "Quaymark does not record video, audio, keystrokes, or the full screen."),
            QuaymarkL10n::string("permission.screenRecording.denied",
                                 "Window and tab titles and switching still work; preview cards show an icon or "
                                 "placeholder instead of a screenshot."),
            PermissionOfficialSource::apple,
            vendorHelp + QStringLiteral("/guide/mac-help/mchld6aa7d23/mac"),
        };
    });
}

const PermissionDetails& PermissionDetails::appBackgroundActivity()
{
    return permissionDesktopEntry([] {
        return PermissionDetails{
            QuaymarkL10n::string("permission.backgroundActivity.title", "App Background Activity"),
            QStringLiteral("arrow.triangle.2.circlepath"),
            QuaymarkL10n::string("permission.backgroundActivity.summary", "Required for deep app uninstall"),
            QuaymarkDesktopWords::text("permission.backgroundActivity.definition",
                                 "The macOS “Allow in the Background” setting lets Quaymark's registered "
                                 "uninstall helper run under system rules and handle items a regular app can't remove "
                                 "directly.",
                                 "The system's service manager runs Quaymark's registered uninstall helper under system "
                                 "rules, so it can handle items a regular app can't remove directly."),
            QuaymarkDesktopWords::text("permission.backgroundActivity.features",
                                 "Used to remove administrator-owned or system-protected apps and related files, such as "
                                 "apps installed from the App Store.",
                                 "Used to remove administrator-owned apps and related files, such as apps installed by "
                                 "the package manager."),
            QuaymarkL10n::string("permission.backgroundActivity.timing",
                                 "Used or requested only after you review the uninstall list and confirm. Background "
                                 "health checks only read existing status and never register, repair, or prompt."),
            QuaymarkDesktopWords::text("permission.backgroundActivity.data",
                                 "Passes only the safe paths and required file details you approved in the uninstall "
                                 "window to the local helper. Removal happens entirely on your Mac.",
                                 "Passes only the safe paths and required file details you approved in the uninstall "
                                 "window to the local helper. Removal happens entirely on this computer."),
            QuaymarkL10n::string("permission.backgroundActivity.boundary",
                                 "The helper can't run arbitrary commands, remove paths outside the approved list, or "
                                 "uninstall apps automatically in the background."),
            QuaymarkL10n::string("permission.backgroundActivity.denied",
                                 "Related files can still be scanned, but uninstalling won't be available."),
            PermissionOfficialSource::apple,
            vendorHelp + QStringLiteral("/zh-cn/guide/mac-help/mh15189/mac"),
        };
    });
}

const PermissionDetails& PermissionDetails::fullDiskAccess()
{
    return permissionDesktopEntry([] {
        return PermissionDetails{
            QuaymarkDesktopWords::text("permission.fullDisk.title", "Full Disk Access", "File Access"),
            QStringLiteral("internaldrive"),
            QuaymarkL10n::string("permission.fullDisk.summary",
                                 "Dizad Ezozer, protected files, tab icons, app actions, deep uninstall"),
            QuaymarkDesktopWords::text("permission.fullDisk.definition",
                                 "macOS Full Disk Access lets Quaymark read protected files, data from other apps, "
                                 "application bundles, and some administrative data.",
                                 "Linux has no separate switch for this: Quaymark reads the files, data of other apps "
                                 "and application entries that your user account may read."),
            QuaymarkL10n::string("permission.fullDisk.features",
                                 "Used by Dizad Ezozer, protected files, app notification badges, browser tab icons, app "
                                 "actions, Trash statistics, and deep uninstall."),
            QuaymarkL10n::string("permission.fullDisk.timing",
                                 "Used or requested when you open or operate those features. Background refresh reads "
                                 "only after permission is effective and never shows a prompt."),
            QuaymarkL10n::string("permission.fullDisk.data",
                                 "Reads only the local file names, paths, metadata, app bundles, notification databases, "
                                 "and browser tab icon caches needed by the current feature. Public browser tab icon "
                                 "downloads remain controlled by the Network switch."),
            QuaymarkL10n::string("permission.fullDisk.boundary",
                                 "Only content required by a feature or explicitly selected by you is accessed. File "
                                 "contents, file lists, app lists, and notification data are never uploaded."),
            QuaymarkL10n::string("permission.fullDisk.denied",
                                 "Protected content won't be available. Regular windows, tab titles, connection status, "
                                 "and ordinary files remain available."),
            PermissionOfficialSource::apple,
            vendorHelp + fullDiskAccessHelpPath,
        };
    });
}

const PermissionDetails& PermissionDetails::automation()
{
    return permissionDesktopEntry([] {
        return PermissionDetails{
            QuaymarkL10n::string("permission.automation.title", "Automation"),
            QStringLiteral("gearshape"),
            QuaymarkDesktopWords::text("permission.automation.summary", "For controlling Finder, browsers, and System Settings",
                                       "Linux grants no separate permission for controlling other apps"),
            QuaymarkDesktopWords::text("permission.automation.definition",
                                 "macOS Automation permission lets Quaymark access and control another app with Apple "
                                 "events. Permission is recorded separately for each target app.",
                                 "Linux has no Automation permission: Quaymark acts on other apps only through the "
                                 "desktop's own interfaces, as far as your user account may."),
            QuaymarkDesktopWords::text("permission.automation.features",
                                 "Used for Finder file actions, tab actions in supported browsers, and some System "
                                 "Settings actions through System Events.",
                                 "Used for file actions in the file manager and tab actions in supported browsers."),
            QuaymarkL10n::string("permission.automation.timing",
                                 "Used or requested only when you click an action for that target app. Background status "
                                 "reads only check existing permission and never show a prompt."),
            QuaymarkDesktopWords::text("permission.automation.data",
                                 "Sends only the commands needed for the current action and reads the returned window, "
                                 "tab, or switch status. Results stay on your Mac.",
                                 "Sends only the commands needed for the current action and reads the returned window, "
                                 "tab, or switch status. Results stay on this computer."),
            QuaymarkDesktopWords::text("permission.automation.boundary",
                                 "Finder, browsers, and System Events are authorized separately. Quaymark never requests "
                                 "all targets at once or sends actions to an app you didn't select.",
                                 "Quaymark never sends actions to an app you didn't select."),
            QuaymarkL10n::string("permission.automation.denied",
                                 "Only actions for that target app are disabled. Other authorized targets remain "
                                 "available."),
            PermissionOfficialSource::apple,
            vendorHelp + fullDiskAccessHelpPath,
        };
    });
}

const PermissionDetails& PermissionDetails::networkPrivacy()
{
    return permissionDesktopEntry([] {
        return PermissionDetails{
            QuaymarkL10n::string("permission.network.title", "Network"),
            QStringLiteral("network"),
            QuaymarkL10n::string("permission.network.summary", "For manual updates, browser tab icons, and player artwork"),
            QuaymarkDesktopWords::text("permission.network.definition",
                                 "This is Quaymark's own network switch, not a macOS permission. While it is off, Quaymark "
                                 "starts no update checks, no browser tab icon requests, and no player artwork requests.",
                                 "This is Quaymark's own network switch, not a system permission. While it is off, "
                                 "Quaymark starts no update checks, no browser tab icon requests, and no player artwork "
                                 "requests."),
            QuaymarkL10n::string("permission.network.features",
                                 "Used to check for updates and to fetch some public browser tab icons and player "
                                 "artwork."),
            QuaymarkL10n::string("permission.network.timing",
                                 "Quaymark connects for updates only when you click Check for Updates. Background "
                                 "prefetching of browser tab icons and player artwork runs only while the switch is on and "
                                 "never shows a permission prompt."),
            QuaymarkL10n::string("permission.network.data",
                                 "Browser tab icons and player artwork are public images fetched from their source sites."),
            QuaymarkL10n::string("permission.network.boundary",
                                 "Quaymark never uploads your windows, files, app list, tab titles, or action history, and "
                                 "contains no behavior analytics."),
            QuaymarkL10n::string("permission.network.denied",
                                 "Updates can't be checked, and some browser tab icons and player artwork may not appear. "
                                 "Other local features remain available."),
            PermissionOfficialSource::quaymark,
            permissionPrivacyPage(),
        };
    });
}

QList<const PermissionDetails*> PermissionDetails::all()
{
    return {&accessibility(), &screenRecording(), &appBackgroundActivity(), &fullDiskAccess(), &automation(),
            &networkPrivacy()};
}

const PermissionDetails* PermissionDetails::forPermissionID(const QString& permissionID)
{
    if (permissionID == QuaymarkPermission::accessibilityID)
        return &accessibility();
    if (permissionID == QuaymarkPermission::screenRecordingID)
        return &screenRecording();
    if (permissionID == QuaymarkPermission::appBackgroundActivityID)
        return &appBackgroundActivity();
    if (permissionID == QuaymarkPermission::fullDiskAccessID)
        return &fullDiskAccess();
    if (permissionID.startsWith(QuaymarkPermission::automationIDPrefix)
        || permissionID.startsWith(QuaymarkPermission::browserJavaScriptIDPrefix))
        return &automation();
    if (permissionID == networkPermissionID)
        return &networkPrivacy();
    for (const PermissionDetails* entry : all())
        if (entry->id() == permissionID)
            return entry;
    return nullptr;
}

} // namespace quaymark
