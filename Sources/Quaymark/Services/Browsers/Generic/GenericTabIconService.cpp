#include "Services/Browsers/Generic/GenericTabIconService.hpp"

#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quaymark {

namespace generic_tab_icon_detail {

// Non-empty texts, each once, in their first order.
QStringList distinctNonEmpty(const QStringList& texts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            kept << text;
        }
    }
    return kept;
}

// A private window's answers (perhaps a fallback where the web was not asked) are kept apart.
QString privacyPrefix(const GenericTabIconContext& context)
{
    return context.isPrivate ? QStringLiteral("private:") : QString();
}

QString urlKey(const GenericTabIconContext& context, const QString& url)
{
    return privacyPrefix(context) + context.cacheID + QStringLiteral("|url|") + url;
}

// Entries of a folder that read as folders, hidden ones skipped, in listing order.
QStringList subfolders(const QString& folder)
{
    const QDir dir(folder);
    QStringList found;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        found << entry.filePath();
    return found;
}

// The normalized data-folder names of the browser.
QSet<QString> rootNames(const GenericTabIconContext& context)
{
    QSet<QString> names;
    for (const QString& name : context.applicationSupportNames) {
        QString normalized = GenericTabIconService::normalizedDirectoryName(name);
        if (!normalized.isEmpty())
            names.insert(std::move(normalized));
    }
    return names;
}

// A folder of a search folder that holds the browser's profiles.
bool isRoot(const QString& folderName, const QSet<QString>& names, GenericTabIconService::BrowserFamily browser)
{
    const QString normalized = GenericTabIconService::normalizedDirectoryName(folderName);
    if (browser == GenericTabIconService::BrowserFamily::Firefox && normalized == QLatin1String("firefox"))
        return true;
    for (const QString& name : names) {
        if (normalized == name || (name.size() >= 4 && normalized.contains(name)))
            return true;
    }
    return false;
}

} // namespace generic_tab_icon_detail

GenericTabIconService::GenericTabIconService(Options options) : m_options(std::move(options))
{
    m_cachedIcons.reserve(maximumCacheCount);
}

QStringList GenericTabIconService::searchFolders(const QString& home)
{
    if (home.isEmpty())
        return {};
    // Folders that do not exist (yet) list nothing.
    const QDir dir(home);
    return {platform::XdgUserDirectories::configHomeBelow(home), dir.filePath(QStringLiteral(".mozilla"))};
}

QString GenericTabIconService::temporaryCopyBase()
{
    return SqlitePrivateCopy::defaultBaseFolder();
}

int GenericTabIconService::sweepStaleCopies(const QString& base, const QDateTime& now)
{
    return SqlitePrivateCopy::removeStale(base, QString::fromLatin1(temporaryCopyPrefix), now, staleCopyAge);
}

GenericTabIconService::BrowserFamily GenericTabIconService::family(const GenericTabIconContext& context)
{
    if (context.bundleIdentifier == QLatin1String(safariBundleIdentifier))
        return BrowserFamily::Safari;
    if (context.bundleIdentifier == QLatin1String(firefoxBundleIdentifier))
        return BrowserFamily::Firefox;
    return BrowserFamily::Chromium;
}

Duration GenericTabIconService::now() const
{
    return (m_options.clock ? *m_options.clock : static_cast<const Clock&>(SystemClock::shared())).monotonic();
}

bool GenericTabIconService::networkAccessAllowed() const
{
    return m_options.networkAccessAllowed && m_options.networkAccessAllowed();
}

std::optional<QByteArray> GenericTabIconService::cachedData(const QString& key, Duration now)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_cachedIcons.find(key);
    if (found == m_cachedIcons.end())
        return std::nullopt;
    if (const auto* resolved = std::get_if<ResolvedIcon>(&*found))
        return resolved->data;
    const auto& fallback = std::get<FallbackIcon>(*found);
    if (now < fallback.retryAfter)
        return fallback.data;
    m_cachedIcons.erase(found);
    return std::nullopt;
}

bool GenericTabIconService::hasFallbackDue(const GenericTabIconContext& context, Duration now) const
{
    // Only this profile's fallbacks: another's is asked for again by its own reads.
    const QString prefix = generic_tab_icon_detail::urlKey(context, QString());
    const std::lock_guard guard(m_lock);
    for (auto it = m_cachedIcons.cbegin(); it != m_cachedIcons.cend(); ++it) {
        const auto* fallback = std::get_if<FallbackIcon>(&it.value());
        if (fallback && now >= fallback->retryAfter && it.key().startsWith(prefix))
            return true;
    }
    return false;
}

void GenericTabIconService::store(CachedIcon icon, const QString& key)
{
    const std::lock_guard guard(m_lock);
    if (m_cachedIcons.size() >= maximumCacheCount)
        m_cachedIcons.clear();
    m_cachedIcons.insert(key, std::move(icon));
}

QHash<QString, QByteArray> GenericTabIconService::iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                                                bool forceRefresh)
{
    using namespace generic_tab_icon_detail;
    QHash<QString, QByteArray> result;
    const QStringList wanted = distinctNonEmpty(urls);
    if (wanted.isEmpty())
        return result;
    const Duration moment = now();
    QStringList misses;
    for (const QString& url : wanted) {
        if (!forceRefresh) {
            if (auto cached = cachedData(urlKey(context, url), moment)) {
                result.insert(url, std::move(*cached));
                continue;
            }
        }
        misses << url;
    }
    if (misses.isEmpty())
        return result;

    QHash<QString, QByteArray> found = faviconDataByURL(misses, profileURLs(context), context);
    // Only Safari's pages are fetched from the web, never a private window's.
    if (family(context) == BrowserFamily::Safari && !context.isPrivate && m_options.remoteLookup && networkAccessAllowed()) {
        const QHash<QString, QByteArray> remote = m_options.remoteLookup(misses, forceRefresh);
        for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
            if (!it.value().isEmpty())
                found.insert(it.key(), it.value());
        }
    }
    for (const QString& url : std::as_const(misses)) {
        if (const auto icon = found.constFind(url); icon != found.cend()) {
            result.insert(url, *icon);
            store(ResolvedIcon{*icon}, urlKey(context, url));
        } else if (context.fallbackIconData) {
            result.insert(url, *context.fallbackIconData);
            store(FallbackIcon{*context.fallbackIconData, moment + m_options.fallbackRetryInterval}, urlKey(context, url));
        }
    }
    return result;
}

QHash<QString, QByteArray> GenericTabIconService::cachedRecentIcons(const QStringList& titles, const GenericTabIconContext& context)
{
    QHash<QString, QByteArray> result;
    const Duration moment = now();
    for (const QString& title : generic_tab_icon_detail::distinctNonEmpty(titles)) {
        auto cached = cachedData(generic_tab_icon_detail::privacyPrefix(context) + QStringLiteral("recent:") + context.cacheID
                                     + QLatin1Char('|') + title,
                                 moment);
        if (!cached || (context.fallbackIconData && *cached == *context.fallbackIconData))
            continue;
        result.insert(title, std::move(*cached));
    }
    return result;
}

QString GenericTabIconService::normalizedDirectoryName(const QString& name)
{
    const QString lower = name.toLower();
    QString kept;
    kept.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const char32_t c = lower.at(i).isHighSurrogate() && i + 1 < lower.size()
            ? QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1))
            : lower.at(i).unicode();
        const int width = c > 0xFFFF ? 2 : 1;
        if (QChar::isLetterOrNumber(c))
            kept += lower.mid(i, width);
        i += width - 1;
    }
    return kept;
}

QStringList GenericTabIconService::profileURLs(const GenericTabIconContext& context) const
{
    const BrowserFamily browser = family(context);
    if (browser == BrowserFamily::Safari)
        return {};
    const QSet<QString> names = generic_tab_icon_detail::rootNames(context);
    QStringList profiles;
    for (const QString& searchFolder : m_options.searchFolders) {
        for (const QString& root : generic_tab_icon_detail::subfolders(searchFolder)) {
            if (!generic_tab_icon_detail::isRoot(QFileInfo(root).fileName(), names, browser))
                continue;
            if (browser == BrowserFamily::Firefox)
                collectFirefoxProfiles(root, 0, firefoxProfileDepth, profiles);
            else
                collectChromiumProfiles(root, 0, chromiumProfileDepth, profiles);
        }
    }
    return profiles;
}

std::optional<QList<std::optional<FileStamp>>> GenericTabIconService::inputStamps(const GenericTabIconContext& context) const
{
    // An icon fallen back for is asked for again once its time is up, whatever the files say.
    if (hasFallbackDue(context, now()))
        return std::nullopt;
    const BrowserFamily browser = family(context);
    QList<std::optional<FileStamp>> stamps;
    if (browser == BrowserFamily::Safari) {
        if (m_options.remoteLookup && !context.isPrivate && networkAccessAllowed())
            return std::nullopt;
        return stamps;
    }
    // The roots profileURLs walks: a folder's stamp moves when an entry is added, removed or renamed.
    const QSet<QString> names = generic_tab_icon_detail::rootNames(context);
    for (const QString& searchFolder : m_options.searchFolders) {
        stamps.append(FileStamp::of(searchFolder));
        for (const QString& root : generic_tab_icon_detail::subfolders(searchFolder)) {
            if (!generic_tab_icon_detail::isRoot(QFileInfo(root).fileName(), names, browser))
                continue;
            const int maximumDepth = browser == BrowserFamily::Firefox ? firefoxProfileDepth : chromiumProfileDepth;
            if (!stampProfileFolder(root, browser, 0, maximumDepth, stamps))
                return std::nullopt;
        }
    }
    return stamps;
}

bool GenericTabIconService::stampProfileFolder(const QString& folder, BrowserFamily browser, int depth, int maximumDepth,
                                               QList<std::optional<FileStamp>>& into) const
{
    into.append(FileStamp::of(folder));
    const QDir dir(folder);
    // The databases with their side files; extension manifests lie deeper than is stamped here.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = entry.fileName().toLower();
        if (browser == BrowserFamily::Chromium && name == QLatin1String("extensions"))
            return false;
        const bool read = browser == BrowserFamily::Firefox
            ? name.startsWith(QLatin1String("favicons.sqlite")) || name.startsWith(QLatin1String("places.sqlite"))
            : name.startsWith(QLatin1String("favicons")) || name.startsWith(QLatin1String("history"));
        if (read)
            into.append(FileStamp::of(entry.filePath()));
    }
    if (depth >= maximumDepth)
        return true;
    for (const QString& child : generic_tab_icon_detail::subfolders(folder)) {
        if (!stampProfileFolder(child, browser, depth + 1, maximumDepth, into))
            return false;
    }
    return true;
}

void GenericTabIconService::collectChromiumProfiles(const QString& folder, int depth, int maximumDepth, QStringList& into) const
{
    if (QFileInfo(QDir(folder).filePath(QStringLiteral("Favicons"))).isFile())
        into << folder;
    if (depth >= maximumDepth)
        return;
    for (const QString& child : generic_tab_icon_detail::subfolders(folder))
        collectChromiumProfiles(child, depth + 1, maximumDepth, into);
}

void GenericTabIconService::collectFirefoxProfiles(const QString& folder, int depth, int maximumDepth, QStringList& into) const
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(QStringLiteral("favicons.sqlite")))
        || QFileInfo::exists(dir.filePath(QStringLiteral("places.sqlite"))))
        into << folder;
    if (depth >= maximumDepth)
        return;
    for (const QString& child : generic_tab_icon_detail::subfolders(folder))
        collectFirefoxProfiles(child, depth + 1, maximumDepth, into);
}

QHash<QString, QByteArray> GenericTabIconService::faviconDataByURL(const QStringList& urls, const QStringList& profileURLs,
                                                                   const GenericTabIconContext& context) const
{
    QHash<QString, QByteArray> found;
    if (urls.isEmpty() || profileURLs.isEmpty())
        return found;
    const bool firefox = family(context) == BrowserFamily::Firefox;
    const auto pending = [&] {
        QStringList missing;
        for (const QString& url : urls) {
            if (!found.contains(url))
                missing << url;
        }
        return missing;
    };
    const auto add = [&](const QHash<QString, QByteArray>& answers) {
        for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
            if (!found.contains(it.key()))
                found.insert(it.key(), it.value());
        }
    };
    for (const QString& profile : profileURLs) {
        const QStringList missing = pending();
        if (missing.isEmpty())
            break; // every reader would answer nothing at once
        const QDir dir(profile);
        if (firefox) {
            add(queryFirefoxFavicons(dir.filePath(QStringLiteral("favicons.sqlite")), missing));
        } else {
            add(queryFavicons(dir.filePath(QStringLiteral("Favicons")), missing));
            add(extensionIconDataByURL(pending(), profile));
        }
    }
    return found;
}

} // namespace quaymark
