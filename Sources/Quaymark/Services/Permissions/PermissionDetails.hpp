#pragma once

#include <QList>
#include <QString>

namespace quaymark {

// Whose page a permission's details link opens: the platform vendor's documentation or the
// program's own privacy page.
enum class PermissionOfficialSource { apple, quaymark };

namespace PermissionOfficialSources {
// "Apple Documentation" / "Quaymark Privacy", localised.
QString title(PermissionOfficialSource source);
} // namespace PermissionOfficialSources

// The plain-language explanation of one permission (and of the program's own network switch):
// what it is, where and when it is used, what is read or sent, what never happens, and what goes
// without it, with a link to an official page. The six entries are built once, on first use, in
// the interface language; any thread.
struct PermissionDetails {
    QString title; // also the identity
    QString icon; // symbol name
    QString summary; // the one line the permissions page shows; the details sheet does not
    QString definition;
    QString features;
    QString timing;
    QString dataUsage;
    QString boundary;
    QString deniedImpact;
    PermissionOfficialSource officialSource = PermissionOfficialSource::apple;
    QString officialHelpURL;

    const QString& id() const { return title; }

    static const PermissionDetails& accessibility();
    static const PermissionDetails& screenRecording();
    static const PermissionDetails& appBackgroundActivity();
    static const PermissionDetails& fullDiskAccess();
    static const PermissionDetails& automation();
    static const PermissionDetails& networkPrivacy();
    // The six, in that order.
    static QList<const PermissionDetails*> all();

    // The id a settings view's details selection holds for the network switch's entry.
    static inline const QString networkPermissionID = QStringLiteral("network");
    // The entry for a permission id ("accessibility", "screen-recording", "app-background-activity",
    // "full-disk-access", "automation:<bundle id>", "browser-javascript:<bundle id>" (Automation),
    // "network") or an entry's own id; null for anything else.
    static const PermissionDetails* forPermissionID(const QString& permissionID);
};

} // namespace quaymark
