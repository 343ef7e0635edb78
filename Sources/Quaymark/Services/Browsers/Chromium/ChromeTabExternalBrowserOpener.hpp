#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// An installed application that opens web pages: its display name and its application entry
// (a ".desktop" file), symbolic links resolved.
struct ChromeTabExternalBrowserInfo {
    QString name;
    QUrl appURL;
    bool operator==(const ChromeTabExternalBrowserInfo&) const = default;
};

// Starts a program with its arguments, detached and never through a shell; false when it could
// not be started.
using ExternalBrowserLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// Finds the other applications that open a web address and opens pages with one of them.
// Main thread.
class ChromeTabExternalBrowserOpener {
public:
    struct Environment {
        // The folders searched for application entries, the first winning for an id; empty:
        // BrowserDefaultAppService::applicationDirectories().
        QStringList applicationRoots;
        // This program's identifier; never listed.
        std::optional<QString> ownBundleIdentifier;
        // Empty: QProcess::startDetached.
        ExternalBrowserLauncher launcher;
    };

    // One entry the desktop offers for an address: where it was found and its desktop file id.
    struct Candidate {
        QString path;
        QString desktopID;
        bool operator==(const Candidate&) const = default;
    };

    explicit ChromeTabExternalBrowserOpener(Environment environment = {});

    // Whether "Also Close in …" is on: true at every start, kept in memory only.
    static bool shouldCloseChromeAfterOpen();
    static void setShouldCloseChromeAfterOpen(bool value);

    static const QSet<QString>& blockedBundleIdentifiers();
    // Lower-cased, without blanks and hyphens.
    static const QSet<QString>& blockedNames();

    // The text parsed as it stands, only when its scheme is http or https (any letter case).
    static std::optional<QUrl> webURL(const std::optional<QString>& text);

    // The application entries whose "MimeType" names "x-scheme-handler/<scheme>" of the address,
    // root by root and by file name within a root; an id seen in an earlier root hides later ones.
    QList<Candidate> applicationsToOpen(const QUrl& url) const;
    // Those entries, links resolved and each file once, without the excluded application, this
    // program and the blocked ones, sorted by name in a file browser's order.
    QList<ChromeTabExternalBrowserInfo> browsers(const QUrl& url, const std::optional<QString>& excludingBundleIdentifier) const;

    // What an entry says of itself: its id without ".desktop" as the identifier, the name in the
    // user's language as display name, "Name" as bundle name. None when it is no application entry.
    static std::optional<platform::BundleMetadata> bundle(const Candidate& candidate);
    // The display name, else the bundle name, else the file name without ".desktop" (or ".app").
    static QString appName(const QString& appPath, const std::optional<platform::BundleMetadata>& bundle);
    // The entry's "Icon" (a theme name or a file); a null icon without one.
    static QIcon icon(const ChromeTabExternalBrowserInfo& browser);

    // The commands that open the addresses with an entry's "Exec" line: field codes expanded,
    // one command per address for "%u"/"%f", one for all with "%U"/"%F", the addresses appended
    // when the line has no such code. None when the line cannot be parsed or names no program.
    static std::optional<QList<QStringList>> launchCommands(const QString& exec, const QList<QUrl>& urls,
                                                            const QString& name, const QString& icon,
                                                            const QString& entryPath);

    // Opens the address with the application; nothing is reported.
    void open(const QUrl& url, const ChromeTabExternalBrowserInfo& browser) const;
    // Opens all addresses in one request; the completion runs later on the main thread, with true
    // exactly when every command started.
    void open(const QList<QUrl>& urls, const ChromeTabExternalBrowserInfo& browser, std::function<void(bool)> completion) const;

private:
    bool launch(const QList<QUrl>& urls, const ChromeTabExternalBrowserInfo& browser) const;

    Environment m_environment;
};

} // namespace quaymark
