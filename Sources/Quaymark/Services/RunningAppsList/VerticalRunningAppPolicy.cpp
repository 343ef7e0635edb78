#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include "Models/StandardizedPath.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Storage/PropertyListReader.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QVariantMap>

#include <algorithm>

namespace quaymark {

std::optional<bool> ChromiumBrowserResultCache::result(const QString& bundlePath) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_results.constFind(bundlePath);
    if (it == m_results.cend())
        return std::nullopt;
    return *it;
}

bool ChromiumBrowserResultCache::beginExamining(const QString& bundlePath)
{
    QMutexLocker locker(&m_lock);
    if (m_results.contains(bundlePath) || m_loadingPaths.contains(bundlePath))
        return false;
    m_loadingPaths.insert(bundlePath);
    return true;
}

void ChromiumBrowserResultCache::finishExamining(const QString& bundlePath, bool isChromiumBrowser)
{
    QMutexLocker locker(&m_lock);
    m_results.insert(bundlePath, isChromiumBrowser);
    m_loadingPaths.remove(bundlePath);
}

namespace VerticalRunningAppPolicy {

namespace {

bool isAssistantIdentifier(const QString& trimmedLower)
{
    static const QSet<QString> assistants{
        QStringLiteral("com.openai.dived"), QStringLiteral("com.anthropic.claudefordesktop"),
        QStringLiteral("com.tencent.workbuddy.mac"), QStringLiteral("com.deepseek.dsh"),
        QStringLiteral("com.openai.chat"),
    };
    return assistants.contains(trimmedLower);
}

bool cachedChromium(const std::optional<QUrl>& bundleURL)
{
    if (!bundleURL || bundleURL->isEmpty())
        return false;
    return chromiumBrowserCache().result(standardizedBundlePath(*bundleURL)).value_or(false);
}

bool hasChromiumResources(const QString& resourcesPath)
{
    const QDir resources(resourcesPath);
    return QFileInfo(resources.filePath(QStringLiteral("chrome_100_percent.pak"))).isFile()
        && QFileInfo(resources.filePath(QStringLiteral("icudtl.dat"))).isFile();
}

// On the user's own desktop an application is its desktop entry file; a folder is a simulated
// desktop's application bundle.
bool isDesktopEntryFile(const QString& path)
{
    return path.endsWith(QLatin1String(".desktop")) && QFileInfo(path).isFile();
}

std::optional<platform::XdgAppBindings::DesktopEntry> readDesktopEntry(const QString& path)
{
    const auto bytes = platform::XdgUserDirectories::readSmallFile(path, platform::XdgAppBindings::maximumFileBytes);
    return bytes ? platform::XdgAppBindings::parseDesktopEntry(*bytes) : std::nullopt;
}

// The folder of the program an entry runs, links followed: a Chromium-based browser keeps its
// runtime files beside its program. Empty when the program cannot be found.
QString entryProgramFolder(const QString& entryPath)
{
    const auto entry = readDesktopEntry(entryPath);
    if (!entry)
        return {};
    const QString program = platform::x11_desktop_entries::execCommand(entry->exec).value(0);
    if (program.isEmpty())
        return {};
    const QString found = QFileInfo(program).isAbsolute() ? program : ProcessRunner::resolveProgram(program);
    const QString real = found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
    return real.isEmpty() ? QString() : QFileInfo(real).absolutePath();
}

// An Electron application ships the same runtime files beside its program, with its own code
// in "resources": it is not a browser.
bool isElectronFolder(const QDir& folder)
{
    for (const char* name : {"resources/app.asar", "resources/app", "resources/default_app.asar"})
        if (QFileInfo::exists(folder.filePath(QLatin1String(name))))
            return true;
    return false;
}

} // namespace

ChromiumBrowserResultCache& chromiumBrowserCache()
{
    static ChromiumBrowserResultCache cache;
    return cache;
}

QString standardizedBundlePath(const QUrl& bundleURL)
{
    return standardizedPath(bundleURL);
}

bool allows(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    if (bundleIdentifier && isAssistantIdentifier(bundleIdentifier->trimmed().toLower()))
        return true;
    if (BrowserCapabilityCatalog::knownBrowser(bundleIdentifier))
        return true;
    return cachedChromium(bundleURL);
}

std::optional<BrowserTabMoveCapability> browserTabMoveCapability(const std::optional<QString>& bundleIdentifier,
                                                                 const std::optional<QUrl>& bundleURL)
{
    const bool cached = cachedChromium(bundleURL);
    const auto row = BrowserCapabilityCatalog::knownBrowser(bundleIdentifier);
    if (!row)
        return cached ? std::optional(BrowserTabMoveCapability::chromium) : std::nullopt;
    if (!row->moveCapability)
        return cached && row->detectsChromiumCapability ? std::optional(BrowserTabMoveCapability::chromium)
                                                        : std::nullopt;
    return row->moveCapability;
}

bool declaresWebSchemes(const QString& bundlePath)
{
    if (isDesktopEntryFile(bundlePath)) {
        const auto entry = readDesktopEntry(bundlePath);
        return entry && entry->mimeTypes.contains(QLatin1String("x-scheme-handler/http"))
            && entry->mimeTypes.contains(QLatin1String("x-scheme-handler/https"));
    }
    if (!QFileInfo(bundlePath).isDir())
        return false;
    const auto plist = PropertyListReader::readFile(QDir(bundlePath).filePath(QStringLiteral("Contents/Info.plist")));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant urlTypes = plist->toMap().value(QStringLiteral("CFBundleURLTypes"));
    if (urlTypes.typeId() != QMetaType::QVariantList)
        return false;
    QSet<QString> schemes;
    for (const QVariant& entry : urlTypes.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return false;
        const QVariant list = entry.toMap().value(QStringLiteral("CFBundleURLSchemes"));
        if (list.typeId() != QMetaType::QVariantList)
            continue;
        const QVariantList values = list.toList();
        // A list holding anything but strings counts as no schemes.
        if (!std::all_of(values.cbegin(), values.cend(), [](const QVariant& v) { return v.typeId() == QMetaType::QString; }))
            continue;
        for (const QVariant& scheme : values)
            schemes.insert(scheme.toString().toLower());
    }
    return schemes.contains(QStringLiteral("http")) && schemes.contains(QStringLiteral("https"));
}

bool containsChromiumRuntime(const QString& bundlePath)
{
    if (isDesktopEntryFile(bundlePath)) {
        const QString folder = entryProgramFolder(bundlePath);
        return !folder.isEmpty() && hasChromiumResources(folder) && !isElectronFolder(QDir(folder));
    }
    if (!QFileInfo(bundlePath).isDir())
        return false;
    const QDir frameworks(QDir(bundlePath).filePath(QStringLiteral("Contents/Frameworks")));
    if (!frameworks.exists())
        return false;
    const auto entries = frameworks.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() != QLatin1String("framework"))
            continue;
        if (entry.fileName().compare(QLatin1String("Electron Framework.framework"), Qt::CaseInsensitive) == 0)
            continue;
        const QDir framework(entry.filePath());
        if (hasChromiumResources(framework.filePath(QStringLiteral("Resources"))))
            return true;
        const QDir versions(framework.filePath(QStringLiteral("Versions")));
        const auto versionEntries = versions.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& version : versionEntries) {
            if (hasChromiumResources(QDir(version.filePath()).filePath(QStringLiteral("Resources"))))
                return true;
        }
    }
    return false;
}

bool prewarmChromiumBrowserCache(const QList<QUrl>& bundleURLs)
{
    bool found = false;
    QSet<QString> seen;
    auto& cache = chromiumBrowserCache();
    for (const QUrl& url : bundleURLs) {
        const QString path = standardizedBundlePath(url);
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        if (!cache.beginExamining(path))
            continue;
        const bool isChromium = declaresWebSchemes(path) && containsChromiumRuntime(path);
        cache.finishExamining(path, isChromium);
        found = found || isChromium;
    }
    return found;
}

} // namespace VerticalRunningAppPolicy
} // namespace quaymark
