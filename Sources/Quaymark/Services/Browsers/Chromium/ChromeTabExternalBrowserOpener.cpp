#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"

#include "Services/Browsers/BrowserDefaultAppService.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QProcess>

#include <algorithm>

namespace quaymark {

namespace external_browser_detail {

bool closeAfterOpen = true;

// The reverse-domain identifiers some browsers go by and the entry names their Linux packages use.
const QHash<QString, QStringList>& desktopAliases()
{
    static const QHash<QString, QStringList> aliases{
        {QStringLiteral("com.google.chrome"),
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome-beta"),
          QStringLiteral("google-chrome-unstable")}},
    };
    return aliases;
}

// Both absent, or the same identifier (letter case ignored, or a packaged entry name of it).
bool sameIdentifier(const std::optional<QString>& entry, const std::optional<QString>& other)
{
    if (!entry || !other)
        return !entry && !other;
    if (entry->compare(*other, Qt::CaseInsensitive) == 0)
        return true;
    const auto aliases = desktopAliases().constFind(other->toLower());
    return aliases != desktopAliases().constEnd() && aliases->contains(entry->toLower());
}

QString normalizedName(const QString& name)
{
    QString text = name.toLower();
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('-'));
    return text;
}

// The general escapes of an entry's string values.
QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            const char mapped = next == QLatin1Char('s')    ? ' '
                              : next == QLatin1Char('n')    ? '\n'
                              : next == QLatin1Char('t')    ? '\t'
                              : next == QLatin1Char('r')    ? '\r'
                              : next == QLatin1Char('\\')   ? '\\'
                                                            : '\0';
            if (mapped != '\0') {
                out.append(QLatin1Char(mapped));
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// The "Exec" line split into its arguments by the quoting rules; none for an open quote.
std::optional<QStringList> splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool started = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current.append(exec[++i]);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            started = true;
        } else if (c.isSpace()) {
            if (started)
                arguments.append(current);
            current.clear();
            started = false;
        } else {
            current.append(c);
            started = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (started)
        arguments.append(current);
    return arguments;
}

// The field codes an argument holds ("%%" is none).
QString fieldCodes(const QString& argument)
{
    QString codes;
    for (qsizetype i = 0; i + 1 < argument.size(); ++i) {
        if (argument[i] != QLatin1Char('%'))
            continue;
        codes.append(argument[i + 1]);
        ++i;
    }
    codes.remove(QLatin1Char('%'));
    return codes;
}

struct Expansion {
    QString name;
    QString icon;
    QString entryPath;
};

// One argument with its codes filled: "%u"/"%f" by the address, "%c" the name, "%k" the entry,
// "%%" a percent sign; every other code is dropped.
QString expandArgument(const QString& argument, const std::optional<QString>& url, const Expansion& e)
{
    QString out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument[i];
        if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
            out.append(c);
            continue;
        }
        const QChar code = argument[++i];
        if (code == QLatin1Char('%'))
            out.append(QLatin1Char('%'));
        else if ((code == QLatin1Char('u') || code == QLatin1Char('f')) && url)
            out.append(*url);
        else if (code == QLatin1Char('c'))
            out.append(e.name);
        else if (code == QLatin1Char('k'))
            out.append(e.entryPath);
    }
    return out;
}

} // namespace external_browser_detail

ChromeTabExternalBrowserOpener::ChromeTabExternalBrowserOpener(Environment environment)
    : m_environment(std::move(environment))
{
    if (m_environment.applicationRoots.isEmpty())
        m_environment.applicationRoots = BrowserDefaultAppService::applicationDirectories();
    if (!m_environment.launcher) {
        m_environment.launcher = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    }
}

bool ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen()
{
    return external_browser_detail::closeAfterOpen;
}

void ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(bool value)
{
    external_browser_detail::closeAfterOpen = value;
}

const QSet<QString>& ChromeTabExternalBrowserOpener::blockedBundleIdentifiers()
{
    static const QSet<QString> identifiers{QStringLiteral("com.hegenberg.BetterTouchTool"), QStringLiteral("com.yinxiang.Mac")};
    return identifiers;
}

const QSet<QString>& ChromeTabExternalBrowserOpener::blockedNames()
{
    static const QSet<QString> names{QStringLiteral("bettertouchtool"), QStringLiteral("evernote"),
                                     QStringLiteral("印象笔记")};
    return names;
}

std::optional<QUrl> ChromeTabExternalBrowserOpener::webURL(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    return url;
}

QList<ChromeTabExternalBrowserOpener::Candidate> ChromeTabExternalBrowserOpener::applicationsToOpen(const QUrl& url) const
{
    const QString wanted = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    QStringList roots = m_environment.applicationRoots;
    // An empty folder name would stand for the working folder.
    roots.removeAll(QString());
    QList<Candidate> found;
    for (const BrowserDefaultAppService::DesktopEntryFile& file : BrowserDefaultAppService::desktopEntryFiles(roots)) {
        const auto entry = BrowserDefaultAppService::readDesktopEntry(file.path);
        if (!entry || !entry->mimeTypes.contains(wanted, Qt::CaseInsensitive))
            continue;
        found.append({file.path, file.id});
    }
    return found;
}

std::optional<platform::BundleMetadata> ChromeTabExternalBrowserOpener::bundle(const Candidate& candidate)
{
    const auto entry = BrowserDefaultAppService::readDesktopEntry(candidate.path);
    if (!entry)
        return std::nullopt;
    platform::BundleMetadata metadata;
    QString id = candidate.desktopID;
    if (id.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
        id.chop(8);
    if (!id.isEmpty())
        metadata.bundleIdentifier = id;
    const QString locale = QLocale().name();
    for (const QString& key : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        const QString localized = entry->localizedNames.value(key);
        if (!localized.isEmpty()) {
            metadata.displayName = localized;
            break;
        }
    }
    if (!entry->name.isEmpty())
        metadata.bundleName = entry->name;
    return metadata;
}

QString ChromeTabExternalBrowserOpener::appName(const QString& appPath, const std::optional<platform::BundleMetadata>& bundle)
{
    if (bundle && bundle->displayName && !bundle->displayName->isEmpty())
        return *bundle->displayName;
    if (bundle && bundle->bundleName && !bundle->bundleName->isEmpty())
        return *bundle->bundleName;
    QString name = QFileInfo(appPath).fileName();
    for (const QString& suffix : {QStringLiteral(".desktop"), QStringLiteral(".app")}) {
        if (name.endsWith(suffix)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

QList<ChromeTabExternalBrowserInfo> ChromeTabExternalBrowserOpener::browsers(const QUrl& url,
                                                                           const std::optional<QString>& excludingBundleIdentifier) const
{
    using external_browser_detail::sameIdentifier;
    QList<ChromeTabExternalBrowserInfo> kept;
    QSet<QString> seenPaths;
    for (const Candidate& candidate : applicationsToOpen(url)) {
        const QString resolved = QFileInfo(candidate.path).canonicalFilePath();
        if (resolved.isEmpty() || seenPaths.contains(resolved))
            continue;
        seenPaths.insert(resolved);
        const auto metadata = bundle(candidate);
        const std::optional<QString> identifier = metadata ? metadata->bundleIdentifier : std::nullopt;
        if (sameIdentifier(identifier, excludingBundleIdentifier) || sameIdentifier(identifier, m_environment.ownBundleIdentifier))
            continue;
        if (identifier && blockedBundleIdentifiers().contains(*identifier))
            continue;
        const QString name = appName(resolved, metadata);
        if (blockedNames().contains(external_browser_detail::normalizedName(name)))
            continue;
        kept.append({name, QUrl::fromLocalFile(resolved)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ChromeTabExternalBrowserInfo& a, const ChromeTabExternalBrowserInfo& b) {
        return BrowserDefaultAppService::compareNamesNaturally(a.name, b.name) < 0;
    });
    return kept;
}

QIcon ChromeTabExternalBrowserOpener::icon(const ChromeTabExternalBrowserInfo& browser)
{
    const auto entry = BrowserDefaultAppService::readDesktopEntry(browser.appURL.toLocalFile());
    if (!entry || entry->icon.isEmpty())
        return {};
    if (QFileInfo(entry->icon).isAbsolute())
        return QIcon(entry->icon);
    return QIcon::fromTheme(entry->icon);
}

std::optional<QList<QStringList>> ChromeTabExternalBrowserOpener::launchCommands(const QString& exec, const QList<QUrl>& urls,
                                                                                  const QString& name, const QString& icon,
                                                                                  const QString& entryPath)
{
    using namespace external_browser_detail;
    const auto split = splitExec(unescapeValue(exec));
    // The program itself never comes from a field code: an address is no program to run.
    if (!split || split->isEmpty() || split->first().contains(QLatin1Char('%')))
        return std::nullopt;
    QStringList texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));

    bool takesList = false;
    bool takesOne = false;
    for (const QString& argument : *split) {
        const QString codes = fieldCodes(argument);
        takesList = takesList || codes.contains(QLatin1Char('U')) || codes.contains(QLatin1Char('F'));
        takesOne = takesOne || codes.contains(QLatin1Char('u')) || codes.contains(QLatin1Char('f'));
    }
    const Expansion expansion{name, icon, entryPath};
    const auto command = [&](const std::optional<QString>& one) {
        QStringList arguments;
        for (const QString& argument : *split) {
            if (argument == QStringLiteral("%U") || argument == QStringLiteral("%F")) {
                arguments.append(texts);
            } else if (argument == QStringLiteral("%i")) {
                if (!icon.isEmpty())
                    arguments.append({QStringLiteral("--icon"), icon});
            } else {
                const QString codes = fieldCodes(argument);
                const QString expanded = expandArgument(argument, one, expansion);
                // An argument that was only a code for something absent is left out.
                if (!expanded.isEmpty() || codes.isEmpty())
                    arguments.append(expanded);
            }
        }
        if (!takesList && !takesOne)
            arguments.append(one ? QStringList{*one} : texts);
        return arguments;
    };

    QList<QStringList> commands;
    if (takesOne && !takesList) {
        for (const QString& text : texts)
            commands.append(command(text));
    } else {
        commands.append(command(std::nullopt));
    }
    for (const QStringList& c : commands) {
        if (c.isEmpty() || c.first().isEmpty())
            return std::nullopt;
    }
    return commands;
}

bool ChromeTabExternalBrowserOpener::launch(const QList<QUrl>& urls, const ChromeTabExternalBrowserInfo& browser) const
{
    if (urls.isEmpty() || !browser.appURL.isLocalFile())
        return false;
    const QString path = browser.appURL.toLocalFile();
    const auto entry = BrowserDefaultAppService::readDesktopEntry(path);
    if (!entry)
        return false;
    const auto commands = launchCommands(entry->exec, urls, entry->name, entry->icon, path);
    if (!commands)
        return false;
    bool started = true;
    for (const QStringList& command : *commands)
        started = m_environment.launcher(command.first(), command.mid(1)) && started;
    return started;
}

void ChromeTabExternalBrowserOpener::open(const QUrl& url, const ChromeTabExternalBrowserInfo& browser) const
{
    launch({url}, browser);
}

void ChromeTabExternalBrowserOpener::open(const QList<QUrl>& urls, const ChromeTabExternalBrowserInfo& browser,
                                          std::function<void(bool)> completion) const
{
    const bool started = launch(urls, browser);
    if (!completion)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion = std::move(completion), started] { completion(started); },
        Qt::QueuedConnection);
}

} // namespace quaymark
