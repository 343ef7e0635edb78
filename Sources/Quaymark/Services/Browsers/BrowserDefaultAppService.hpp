#pragma once

#include "Foundation/ProcessRunner.hpp"
#include "Models/Apps/RunningAppInfo.hpp"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// A browser that can be made the default: on this desktop an application entry (a ".desktop"
// file) that declares itself a handler of http or https addresses. `bundleIdentifier` is the
// entry's desktop file id ("org.example.Browser.desktop"), `bundleURL` its file, links resolved.
struct BrowserDefaultApplication {
    QString bundleIdentifier;
    QString name;
    QUrl bundleURL;

    bool operator==(const BrowserDefaultApplication&) const = default;
};

// The entries that open http and https addresses now; none where the desktop names none.
struct BrowserDefaultStatus {
    std::optional<QString> httpBundleIdentifier;
    std::optional<QString> httpsBundleIdentifier;

    // Both schemes handled by that entry (letter case ignored).
    bool isDefault(const QString& bundleIdentifier) const;
    bool operator==(const BrowserDefaultStatus&) const = default;
};

struct BrowserDefaultAppError {
    enum class Kind { invalidApplication, httpSetFailed, httpsSetFailed, verificationFailed };
    Kind kind = Kind::invalidApplication;
    QString name;

    // The localised sentence with the application's name.
    QString description() const;
    bool operator==(const BrowserDefaultAppError&) const = default;
};

struct BrowserDefaultAppFailurePrompt {
    QString name;
    QString label; // "HTTP", "HTTPS" or "HTTP/HTTPS"
    bool operator==(const BrowserDefaultAppFailurePrompt&) const = default;
};

enum class BrowserDefaultAppFailureChoice { tryAgain, skip };

// The desktop's URL-handler associations: read the handler of a scheme, set one.
class BrowserDefaultAppSystem {
public:
    virtual ~BrowserDefaultAppSystem() = default;
    // The desktop file id that opens addresses of the scheme; none when none is set or it cannot be read.
    virtual QCoro::Task<std::optional<QString>> defaultHandler(QString scheme) = 0;
    // Makes the entry the handler of the scheme; false when the desktop reported a failure.
    virtual QCoro::Task<bool> setDefaultApplication(BrowserDefaultApplication app, QString scheme) = 0;
};

// The freedesktop tools: "xdg-mime query default x-scheme-handler/<scheme>" to read and
// "xdg-mime default <id> x-scheme-handler/<scheme>" to set, each a child process with a time-out
// and its arguments as a list.
class LiveBrowserDefaultAppSystem final : public BrowserDefaultAppSystem {
public:
    using Runner = std::function<QCoro::Task<ProcessResult>(ProcessRequest)>;
    static constexpr Duration commandTimeout = seconds(10);

    // Empty runner: ProcessRunner::run.
    explicit LiveBrowserDefaultAppSystem(Runner runner = {});

    QCoro::Task<std::optional<QString>> defaultHandler(QString scheme) override;
    QCoro::Task<bool> setDefaultApplication(BrowserDefaultApplication app, QString scheme) override;

    static ProcessRequest queryRequest(const QString& scheme);
    static ProcessRequest setRequest(const QString& desktopID, const QString& scheme);

private:
    Runner m_runner;
};

// Lists the installed browsers, reads which handle web addresses and makes one the default for
// both schemes, checking afterwards that the desktop reports it. Keeps no state between calls.
// Main thread, but for the discovery, which runs on a worker thread.
class BrowserDefaultAppService {
public:
    using FailureHandler = std::function<BrowserDefaultAppFailureChoice(const BrowserDefaultAppFailurePrompt&)>;

    // `applicationRoots`: the folders searched for application entries, the first winning for
    // an id; empty: applicationDirectories().
    explicit BrowserDefaultAppService(std::shared_ptr<BrowserDefaultAppSystem> system, QStringList applicationRoots = {});

    // "applications" under $XDG_DATA_HOME (else ~/.local/share) and under each of $XDG_DATA_DIRS
    // (else /usr/local/share and /usr/share), in that order.
    static QStringList applicationDirectories();

    QCoro::Task<BrowserDefaultStatus> currentStatus() const;
    QCoro::Task<QList<BrowserDefaultApplication>> installedBrowsers() const;
    QCoro::Task<std::expected<void, BrowserDefaultAppError>> setAsDefault(BrowserDefaultApplication app,
                                                                         FailureHandler userFailureHandler = {});
    // The browser a running application stands for: its bundle URL an application entry that
    // handles web addresses.
    static std::optional<BrowserDefaultApplication> application(const RunningAppInfo& app);

    // The steps, for tests.
    static QList<BrowserDefaultApplication> discoverInstalledBrowsers(const QStringList& roots);
    static std::expected<void, BrowserDefaultAppError> validate(const BrowserDefaultApplication& app, const QString& cleanPath);
    QCoro::Task<std::expected<void, BrowserDefaultAppError>> setAsDefaultOnce(BrowserDefaultApplication app);

    // What an entry file says, when it is one the desktop would use.
    struct DesktopEntry {
        QString name;
        bool handlesHTTP = false;
        bool handlesHTTPS = false;
        QStringList mimeTypes;              // "MimeType", in the entry's order
        QString exec;                       // "Exec", unparsed
        QString icon;                       // "Icon": a theme name or an absolute path
        QHash<QString, QString> localizedNames; // "Name[<locale>]" by locale
    };
    static std::optional<DesktopEntry> readDesktopEntry(const QString& path);
    // An entry file below one of the application folders, with its desktop file id (the path
    // below the folder with "/" turned into "-").
    struct DesktopEntryFile {
        QString path;
        QString id;
    };
    // The entry files below the folders, each folder's in sorted order; an id found in an earlier
    // folder hides the later ones (letter case ignored), whatever they say.
    static QList<DesktopEntryFile> desktopEntryFiles(const QStringList& roots);
    // A desktop file id that is safe to hand to the tools: a plain file name ending ".desktop",
    // not starting with "-".
    static bool isValidDesktopID(const QString& id);
    // Names in the order a file browser lists them: digits by their value, letter case ignored.
    static int compareNamesNaturally(const QString& a, const QString& b);

private:
    std::shared_ptr<BrowserDefaultAppSystem> m_system;
    QStringList m_roots;
};

} // namespace quaymark
