#include "Services/Browsers/BrowserDefaultAppService.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quaymark {

namespace browser_default_app_detail {
const QString httpScheme = QStringLiteral("http");
const QString httpsScheme = QStringLiteral("https");

bool sameID(const std::optional<QString>& handler, const QString& id)
{
    return handler && handler->compare(id, Qt::CaseInsensitive) == 0;
}

QString trimmedLine(const QByteArray& output)
{
    const QString text = QString::fromUtf8(output).trimmed();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return (end < 0 ? text : text.left(end)).trimmed();
}

// Names in the order a file browser lists them: runs of digits compare by their value, the rest
// by the locale's case-insensitive order.
int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView digitsA = QStringView(a).mid(i, endA - i);
            QStringView digitsB = QStringView(b).mid(j, endB - j);
            while (digitsA.size() > 1 && digitsA.front() == QLatin1Char('0'))
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == QLatin1Char('0'))
                digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int c = digitsA.compare(digitsB); c != 0)
                return c < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        qsizetype endA = i;
        qsizetype endB = j;
        while (endA < a.size() && !a[endA].isDigit())
            ++endA;
        while (endB < b.size() && !b[endB].isDigit())
            ++endB;
        const QString textA = a.mid(i, endA - i).toCaseFolded();
        const QString textB = b.mid(j, endB - j).toCaseFolded();
        if (const int c = QString::localeAwareCompare(textA, textB); c != 0)
            return c < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool isTrue(const QString& value)
{
    return value.trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}
// Queues the walk outside any coroutine, so that no capture lives in a coroutine frame.
QFuture<QList<BrowserDefaultApplication>> startDiscovery(SerialQueue& queue, const QStringList& roots)
{
    return queue.submit([roots] { return BrowserDefaultAppService::discoverInstalledBrowsers(roots); });
}
} // namespace browser_default_app_detail

// ---- Status and errors -----------------------------------------------------------------------

bool BrowserDefaultStatus::isDefault(const QString& bundleIdentifier) const
{
    using browser_default_app_detail::sameID;
    return sameID(httpBundleIdentifier, bundleIdentifier) && sameID(httpsBundleIdentifier, bundleIdentifier);
}

QString BrowserDefaultAppError::description() const
{
    switch (kind) {
    case Kind::invalidApplication:
        return QuaymarkL10n::format(QStringLiteral("finder.defaultBrowser.invalidApp"),
                                    QStringLiteral("%@ is not a supported browser"), name);
    case Kind::httpSetFailed:
        return QuaymarkDesktopWords::format(
            QStringLiteral("finder.defaultBrowser.httpFailure"),
            QStringLiteral("%@ was not set as the default browser. The HTTP change was not completed. Try again and confirm the macOS prompt"),
            QStringLiteral("%@ was not set as the default browser. The desktop did not take the HTTP change. Try again"), name);
    case Kind::httpsSetFailed:
        return QuaymarkDesktopWords::format(
            QStringLiteral("finder.defaultBrowser.httpsFailure"),
            QStringLiteral("%@ now handles HTTP, but the HTTPS change was not completed. Try again and confirm the macOS prompt"),
            QStringLiteral("%@ now handles HTTP, but the desktop did not take the HTTPS change. Try again"), name);
    case Kind::verificationFailed:
        return QuaymarkDesktopWords::format(
            QStringLiteral("finder.defaultBrowser.verificationFailure"),
            QStringLiteral("%@ was not confirmed as the default browser. macOS still reports another app; try again"),
            QStringLiteral("%@ was not confirmed as the default browser. The desktop still reports another app; try again"), name);
    }
    return {};
}

// ---- The desktop's tools ---------------------------------------------------------------------

LiveBrowserDefaultAppSystem::LiveBrowserDefaultAppSystem(Runner runner) : m_runner(std::move(runner))
{
    if (!m_runner)
        m_runner = [](ProcessRequest request) { return ProcessRunner::run(std::move(request)); };
}

ProcessRequest LiveBrowserDefaultAppSystem::queryRequest(const QString& scheme)
{
    ProcessRequest request;
    request.program = QStringLiteral("xdg-mime");
    request.arguments = {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme};
    request.timeout = commandTimeout;
    return request;
}

ProcessRequest LiveBrowserDefaultAppSystem::setRequest(const QString& desktopID, const QString& scheme)
{
    ProcessRequest request;
    request.program = QStringLiteral("xdg-mime");
    request.arguments = {QStringLiteral("default"), desktopID, QStringLiteral("x-scheme-handler/") + scheme};
    request.timeout = commandTimeout;
    return request;
}

QCoro::Task<std::optional<QString>> LiveBrowserDefaultAppSystem::defaultHandler(QString scheme)
{
    const ProcessResult result = co_await m_runner(queryRequest(scheme));
    if (!result || result->exitCode != 0)
        co_return std::nullopt;
    const QString id = browser_default_app_detail::trimmedLine(result->standardOutput);
    if (id.isEmpty())
        co_return std::nullopt;
    co_return id;
}

QCoro::Task<bool> LiveBrowserDefaultAppSystem::setDefaultApplication(BrowserDefaultApplication app, QString scheme)
{
    if (!BrowserDefaultAppService::isValidDesktopID(app.bundleIdentifier))
        co_return false;
    const ProcessResult result = co_await m_runner(setRequest(app.bundleIdentifier, scheme));
    co_return result && result->exitCode == 0;
}

// ---- The service -----------------------------------------------------------------------------

BrowserDefaultAppService::BrowserDefaultAppService(std::shared_ptr<BrowserDefaultAppSystem> system, QStringList applicationRoots)
    : m_system(std::move(system))
    , m_roots(applicationRoots.isEmpty() ? applicationDirectories() : std::move(applicationRoots))
{
}

QStringList BrowserDefaultAppService::applicationDirectories()
{
    QStringList roots;
    roots.append(QuaymarkFolders::fromEnvironment().bases().dataHome + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        roots.append(dir + QStringLiteral("/applications"));
    return roots;
}

bool BrowserDefaultAppService::isValidDesktopID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*\\.desktop$"));
    return pattern.match(id).hasMatch();
}

int BrowserDefaultAppService::compareNamesNaturally(const QString& a, const QString& b)
{
    return browser_default_app_detail::naturalCompare(a, b);
}

std::optional<BrowserDefaultAppService::DesktopEntry> BrowserDefaultAppService::readDesktopEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Entries are small; a file far beyond that is not one.
    constexpr qint64 maximumSize = 1 << 20;
    if (file.size() > maximumSize)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool inEntry = false;
    bool isApplication = false;
    bool hidden = false;
    DesktopEntry entry;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Type"))
            isApplication = value == QStringLiteral("Application");
        else if (key == QStringLiteral("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Hidden"))
            hidden = browser_default_app_detail::isTrue(value);
        else if (key == QStringLiteral("Exec"))
            entry.exec = value;
        else if (key == QStringLiteral("Icon"))
            entry.icon = value;
        else if (key.startsWith(QStringLiteral("Name[")) && key.endsWith(QLatin1Char(']')))
            entry.localizedNames.insert(key.mid(5, key.size() - 6), value);
        else if (key == QStringLiteral("MimeType")) {
            const QStringList types = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            entry.mimeTypes = types;
            entry.handlesHTTP = types.contains(QStringLiteral("x-scheme-handler/http"), Qt::CaseInsensitive);
            entry.handlesHTTPS = types.contains(QStringLiteral("x-scheme-handler/https"), Qt::CaseInsensitive);
        }
    }
    if (!isApplication || hidden)
        return std::nullopt;
    return entry;
}

QList<BrowserDefaultAppService::DesktopEntryFile> BrowserDefaultAppService::desktopEntryFiles(const QStringList& roots)
{
    QList<DesktopEntryFile> files;
    QSet<QString> seenIDs;
    for (const QString& root : roots) {
        const QDir base(root);
        if (!base.exists())
            continue;
        QStringList relative;
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            relative.append(base.relativeFilePath(it.next()));
        relative.sort();
        for (const QString& path : relative) {
            const QString id = QString(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            const QString lowered = id.toLower();
            if (seenIDs.contains(lowered))
                continue;
            seenIDs.insert(lowered);
            files.append({base.filePath(path), id});
        }
    }
    return files;
}

QList<BrowserDefaultApplication> BrowserDefaultAppService::discoverInstalledBrowsers(const QStringList& roots)
{
    QList<BrowserDefaultApplication> browsers;
    QSet<QString> seenPaths;
    for (const DesktopEntryFile& file : desktopEntryFiles(roots)) {
        const QString clean = QFileInfo(file.path).canonicalFilePath();
        if (clean.isEmpty() || seenPaths.contains(clean) || !isValidDesktopID(file.id))
            continue;
        seenPaths.insert(clean);
        const auto entry = readDesktopEntry(clean);
        if (!entry || !(entry->handlesHTTP || entry->handlesHTTPS))
            continue;
        const QString name = entry->name.isEmpty() ? QFileInfo(clean).completeBaseName() : entry->name;
        browsers.append({file.id, name, QUrl::fromLocalFile(clean)});
    }
    std::stable_sort(browsers.begin(), browsers.end(), [](const BrowserDefaultApplication& a, const BrowserDefaultApplication& b) {
        return browser_default_app_detail::naturalCompare(a.name, b.name) < 0;
    });
    return browsers;
}

QCoro::Task<QList<BrowserDefaultApplication>> BrowserDefaultAppService::installedBrowsers() const
{
    // A worker of its own for this discovery; the folders are walked there, never on the main thread.
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("com.quaymark.browserDiscovery"));
    QList<BrowserDefaultApplication> found = co_await browser_default_app_detail::startDiscovery(*queue, m_roots);
    co_return found;
}

QCoro::Task<BrowserDefaultStatus> BrowserDefaultAppService::currentStatus() const
{
    BrowserDefaultStatus status;
    if (!m_system)
        co_return status;
    // The system object is kept alive across the waits.
    const std::shared_ptr<BrowserDefaultAppSystem> system = m_system;
    status.httpBundleIdentifier = co_await system->defaultHandler(browser_default_app_detail::httpScheme);
    status.httpsBundleIdentifier = co_await system->defaultHandler(browser_default_app_detail::httpsScheme);
    co_return status;
}

std::optional<BrowserDefaultApplication> BrowserDefaultAppService::application(const RunningAppInfo& app)
{
    if (!app.bundleURL || !app.bundleURL->isLocalFile())
        return std::nullopt;
    const QFileInfo info(app.bundleURL->toLocalFile());
    const QString clean = info.canonicalFilePath();
    if (clean.isEmpty() || QFileInfo(clean).suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString id = app.bundleIdentifier && isValidDesktopID(*app.bundleIdentifier) ? *app.bundleIdentifier : info.fileName();
    const auto entry = readDesktopEntry(clean);
    if (!entry || !(entry->handlesHTTP || entry->handlesHTTPS) || !isValidDesktopID(id))
        return std::nullopt;
    return BrowserDefaultApplication{id, app.name, QUrl::fromLocalFile(clean)};
}

std::expected<void, BrowserDefaultAppError> BrowserDefaultAppService::validate(const BrowserDefaultApplication& app,
                                                                             const QString& cleanPath)
{
    const BrowserDefaultAppError invalid{BrowserDefaultAppError::Kind::invalidApplication, app.name};
    const QFileInfo info(cleanPath);
    if (cleanPath.isEmpty() || info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) != 0 || !info.isFile())
        return std::unexpected(invalid);
    if (!isValidDesktopID(app.bundleIdentifier))
        return std::unexpected(invalid);
    // The id names this file (possibly with the folder prefix a nested entry gets).
    const QString file = info.fileName();
    const bool names = app.bundleIdentifier.compare(file, Qt::CaseInsensitive) == 0
        || app.bundleIdentifier.endsWith(QLatin1Char('-') + file, Qt::CaseInsensitive);
    const auto entry = readDesktopEntry(cleanPath);
    if (!names || !entry || !(entry->handlesHTTP || entry->handlesHTTPS))
        return std::unexpected(invalid);
    return {};
}

QCoro::Task<std::expected<void, BrowserDefaultAppError>> BrowserDefaultAppService::setAsDefaultOnce(BrowserDefaultApplication app)
{
    using browser_default_app_detail::httpScheme;
    using browser_default_app_detail::httpsScheme;
    using browser_default_app_detail::sameID;
    using Kind = BrowserDefaultAppError::Kind;
    const std::shared_ptr<BrowserDefaultAppSystem> system = m_system;
    const auto fail = [&](Kind kind) { return std::unexpected(BrowserDefaultAppError{kind, app.name}); };
    if (!system)
        co_return fail(Kind::httpSetFailed);

    BrowserDefaultStatus status = co_await currentStatus();
    if (!sameID(status.httpBundleIdentifier, app.bundleIdentifier)) {
        // What the tool answered does not count: the status read afterwards decides.
        co_await system->setDefaultApplication(app, httpScheme);
        status = co_await currentStatus();
        if (!sameID(status.httpBundleIdentifier, app.bundleIdentifier))
            co_return fail(Kind::httpSetFailed);
    }
    status = co_await currentStatus();
    if (status.isDefault(app.bundleIdentifier))
        co_return std::expected<void, BrowserDefaultAppError>{};
    if (!sameID(status.httpsBundleIdentifier, app.bundleIdentifier)) {
        const bool set = co_await system->setDefaultApplication(app, httpsScheme);
        status = co_await currentStatus();
        if (status.isDefault(app.bundleIdentifier))
            co_return std::expected<void, BrowserDefaultAppError>{};
        co_return fail(set ? Kind::verificationFailed : Kind::httpsSetFailed);
    }
    status = co_await currentStatus();
    if (status.isDefault(app.bundleIdentifier))
        co_return std::expected<void, BrowserDefaultAppError>{};
    co_return fail(Kind::verificationFailed);
}

QCoro::Task<std::expected<void, BrowserDefaultAppError>>
BrowserDefaultAppService::setAsDefault(BrowserDefaultApplication app, FailureHandler userFailureHandler)
{
    using Kind = BrowserDefaultAppError::Kind;
    const QString clean = app.bundleURL.isLocalFile() ? QFileInfo(app.bundleURL.toLocalFile()).canonicalFilePath() : QString();
    if (auto valid = validate(app, clean); !valid)
        co_return std::unexpected(valid.error());
    BrowserDefaultApplication cleaned = app;
    cleaned.bundleURL = QUrl::fromLocalFile(clean);
    while (true) {
        auto attempt = co_await setAsDefaultOnce(cleaned);
        if (attempt)
            co_return attempt;
        const BrowserDefaultAppError error = attempt.error();
        if (!userFailureHandler || error.kind == Kind::invalidApplication)
            co_return attempt;
        const QString label = error.kind == Kind::httpSetFailed    ? QStringLiteral("HTTP")
                            : error.kind == Kind::httpsSetFailed ? QStringLiteral("HTTPS")
                                                                  : QStringLiteral("HTTP/HTTPS");
        if (userFailureHandler({app.name, label}) == BrowserDefaultAppFailureChoice::skip)
            co_return std::expected<void, BrowserDefaultAppError>{};
    }
}

} // namespace quaymark
