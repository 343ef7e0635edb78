#include "Services/AppUninstall/Scan/AppUninstallProtection.hpp"

#include <QStringList>

#include <algorithm>

namespace quaymark {

namespace {

const QStringList& systemCriticalExactIDs()
{
    static const QStringList ids{
        QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.dock"), QStringLiteral("com.apple.safari"),
        QStringLiteral("com.apple.mail"), QStringLiteral("com.apple.systempreferences"), QStringLiteral("com.apple.systemsettings"),
        QStringLiteral("com.apple.spotlight"), QStringLiteral("com.apple.notificationcenterui"), QStringLiteral("com.apple.loginwindow"),
        QStringLiteral("com.apple.preview"), QStringLiteral("com.apple.textedit"), QStringLiteral("com.apple.notes"),
        QStringLiteral("com.apple.reminders"), QStringLiteral("com.apple.ical"), QStringLiteral("com.apple.addressbook"),
        QStringLiteral("com.apple.photos"), QStringLiteral("com.apple.appstore"), QStringLiteral("com.apple.calculator"),
        QStringLiteral("com.apple.dictionary"), QStringLiteral("com.apple.activitymonitor"), QStringLiteral("com.apple.console"),
        QStringLiteral("com.apple.diskutility"), QStringLiteral("com.apple.keychainaccess"), QStringLiteral("com.apple.terminal"),
        QStringLiteral("com.apple.systemprofiler"),
    };
    return ids;
}

const QStringList& systemCriticalPrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("com.apple.settings"), QStringLiteral("com.apple.controlcenter"), QStringLiteral("com.apple.coreservices"),
        QStringLiteral("com.apple.backgroundtaskmanagement"), QStringLiteral("com.apple.loginitems"), QStringLiteral("com.apple.sharedfilelist"),
        QStringLiteral("com.apple.sfl"), QStringLiteral("com.apple.metadata"), QStringLiteral("com.apple.mobilesoftwareupdate"),
        QStringLiteral("com.apple.softwareupdate"), QStringLiteral("com.apple.installer"), QStringLiteral("com.apple.security"),
        QStringLiteral("com.apple.keychain"), QStringLiteral("com.apple.trustd"), QStringLiteral("com.apple.securityd"),
        QStringLiteral("com.apple.cloudd"), QStringLiteral("com.apple.icloud"), QStringLiteral("com.apple.wifi"),
        QStringLiteral("com.apple.airport"), QStringLiteral("com.apple.bluetooth"), QStringLiteral("com.apple.inputmethod"),
        QStringLiteral("com.apple.inputsource"), QStringLiteral("com.apple.textinput"), QStringLiteral("com.apple.characterpicker"),
    };
    return prefixes;
}

const QStringList& agentPrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("com.eset."), QStringLiteral("com.jamf."), QStringLiteral("com.jamfsoftware."),
        QStringLiteral("com.crowdstrike."), QStringLiteral("com.sentinelone."), QStringLiteral("com.sentinel-labs."),
        QStringLiteral("com.paloaltonetworks."), QStringLiteral("com.cisco.anyconnect"), QStringLiteral("com.cisco.secureclient"),
    };
    return prefixes;
}

const QStringList& agentWords()
{
    static const QStringList words{
        QStringLiteral("eset"), QStringLiteral("jamf"), QStringLiteral("crowdstrike"), QStringLiteral("falcon"),
        QStringLiteral("sentinelone"), QStringLiteral("sentinel agent"), QStringLiteral("globalprotect"),
        QStringLiteral("cisco secure client"), QStringLiteral("cisco anyconnect"),
    };
    return words;
}

const QStringList& sensitivePrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("com.1password."), QStringLiteral("com.agilebits."), QStringLiteral("com.lastpass."),
        QStringLiteral("com.dashlane."), QStringLiteral("com.bitwarden."), QStringLiteral("com.keepassx."),
        QStringLiteral("org.keepass"), QStringLiteral("com.authy."), QStringLiteral("com.yubico."),
        QStringLiteral("com.tencent.inputmethod."), QStringLiteral("com.sogou.inputmethod."), QStringLiteral("com.baidu.inputmethod."),
        QStringLiteral("com.googlecode.rimeime."), QStringLiteral("im.rime."), QStringLiteral("com.nssurge."),
        QStringLiteral("com.v2ray."), QStringLiteral("com.clash."), QStringLiteral("com.paloaltonetworks."),
        QStringLiteral("com.cisco.anyconnect"), QStringLiteral("com.cisco.secureclient"), QStringLiteral("com.docker."),
        QStringLiteral("com.getpostman."), QStringLiteral("com.insomnia."),
    };
    return prefixes;
}

const QStringList& sensitiveWords()
{
    static const QStringList words{
        QStringLiteral("1password"), QStringLiteral("lastpass"), QStringLiteral("dashlane"), QStringLiteral("bitwarden"),
        QStringLiteral("keepass"), QStringLiteral("authy"), QStringLiteral("yubico"), QStringLiteral("surge"),
        QStringLiteral("clash"), QStringLiteral("shadowrocket"), QStringLiteral("quantumult"), QStringLiteral("globalprotect"),
        QStringLiteral("cisco anyconnect"), QStringLiteral("docker"), QStringLiteral("postman"), QStringLiteral("insomnia"),
    };
    return words;
}

const QStringList& manualReviewFragments()
{
    static const QStringList fragments{
        QStringLiteral("/library/accounts"), QStringLiteral("/library/keychains"), QStringLiteral("/library/mail"),
        QStringLiteral("/library/calendars"), QStringLiteral("/library/contacts"), QStringLiteral("/library/mobile documents"),
        QStringLiteral("/library/preferences/com.apple.networkextension"), QStringLiteral("/library/preferences/com.apple.dock.plist"),
        QStringLiteral("/library/preferences/com.apple.finder.plist"), QStringLiteral("/library/audio/plug-ins"),
        QStringLiteral("keychain"), QStringLiteral("password"), QStringLiteral("credentials"), QStringLiteral("secrets"),
        QStringLiteral("/.ssh/"), QStringLiteral("/.gnupg/"), QStringLiteral("/.aws/"), QStringLiteral("/.kube/"),
        QStringLiteral("/.docker/config.json"),
    };
    return fragments;
}

// Folders of keys and key rings on this system: the folder itself and everything below it.
const QStringList& manualReviewFolders()
{
    static const QStringList folders{
        QStringLiteral("/.ssh"), QStringLiteral("/.gnupg"), QStringLiteral("/.aws"), QStringLiteral("/.kube"),
        QStringLiteral("/.local/share/keyrings"), QStringLiteral("/.pki"), QStringLiteral("/.password-store"),
    };
    return folders;
}

bool anyStartsWith(const QSet<QString>& identifiers, const QStringList& prefixes)
{
    return std::any_of(identifiers.begin(), identifiers.end(), [&](const QString& identifier) {
        const QString lowered = identifier.toLower();
        return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) { return lowered.startsWith(prefix); });
    });
}

bool containsAny(const QString& text, const QStringList& words)
{
    const QString lowered = text.toLower();
    return std::any_of(words.begin(), words.end(), [&](const QString& word) { return lowered.contains(word); });
}

} // namespace

bool AppUninstallProtection::isSystemCriticalBundleID(const QString& bundleID)
{
    const QString lowered = bundleID.toLower();
    return systemCriticalExactIDs().contains(lowered)
        || std::any_of(systemCriticalPrefixes().begin(), systemCriticalPrefixes().end(),
                       [&](const QString& prefix) { return lowered.startsWith(prefix); });
}

bool AppUninstallProtection::needsOfficialUninstaller(const QSet<QString>& bundleIDs, const QString& appName, const QString& appPath)
{
    return anyStartsWith(bundleIDs, agentPrefixes()) || containsAny(appName, agentWords()) || containsAny(appPath, agentWords());
}

bool AppUninstallProtection::isSensitiveApp(const QSet<QString>& bundleIDs, const QString& appName)
{
    return anyStartsWith(bundleIDs, sensitivePrefixes()) || containsAny(appName, sensitiveWords());
}

bool AppUninstallProtection::shouldRequireManualReview(const QString& path)
{
    const QString lowered = path.toLower();
    if (containsAny(lowered, manualReviewFragments()))
        return true;
    return std::any_of(manualReviewFolders().begin(), manualReviewFolders().end(), [&](const QString& folder) {
        return lowered.endsWith(folder) || lowered.contains(folder + QLatin1Char('/'));
    });
}

} // namespace quaymark
