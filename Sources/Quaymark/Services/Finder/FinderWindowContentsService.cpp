#include "Services/Finder/FinderWindowContentsService.hpp"

#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/System/FileReveal.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// Halves away from zero.
qint64 finderRoundedEdge(double value)
{
    return qint64(std::round(value));
}

QStringList finderRoundedEdges(const QRectF& frame)
{
    return {QString::number(finderRoundedEdge(frame.left())), QString::number(finderRoundedEdge(frame.top())),
            QString::number(finderRoundedEdge(frame.right())), QString::number(finderRoundedEdge(frame.bottom()))};
}

} // namespace

FinderWindowCacheKey::FinderWindowCacheKey(const WindowInfo& window)
    : windowID(quint32(window.id)), title(window.title), roundedFrame(finderRoundedEdges(window.frame).join(QLatin1Char(',')))
{
}

size_t qHash(const FinderWindowCacheKey& key, size_t seed)
{
    return qHashMulti(seed, key.windowID, key.title, key.roundedFrame);
}

FinderWindowContentsService::FinderWindowContentsService(std::shared_ptr<platform::ScriptRunner> runner, const Clock* clock,
                                                         std::shared_ptr<platform::FileReveal> fileManager)
    : m_runner(std::move(runner)), m_fileManager(std::move(fileManager)), m_clock(clock ? clock : &SystemClock::shared())
{
}

std::optional<QUrl> FinderWindowContentsService::fileManagerFolder(const platform::FileManagerWindows& windows, const WindowInfo& window)
{
    if (windows.ownerPID <= 0 || windows.ownerPID != window.ownerPID || windows.windows.isEmpty())
        return std::nullopt;
    const auto folderOf = [](const platform::FileManagerWindow& shown) {
        return QUrl::fromLocalFile(QDir::cleanPath(shown.locations.constFirst().toLocalFile()));
    };
    if (windows.windows.size() == 1)
        return folderOf(windows.windows.constFirst());
    std::optional<QUrl> named;
    for (const platform::FileManagerWindow& shown : windows.windows) {
        const QString path = QDir::cleanPath(shown.locations.constFirst().toLocalFile());
        const QString name = path == QLatin1String("/") ? path : QFileInfo(path).fileName();
        if (name != window.title)
            continue;
        if (named)
            return std::nullopt; // two windows of that name: neither is known to be this one
        named = folderOf(shown);
    }
    return named;
}

const QString& FinderWindowContentsService::folderScript()
{
    static const QString script = QStringLiteral(R"(on run argv
    set wantedTitle to item 1 of argv
    set wantedLeft to (item 2 of argv) as integer
    set wantedTop to (item 3 of argv) as integer
    set wantedRight to (item 4 of argv) as integer
    set wantedBottom to (item 5 of argv) as integer
    set bestMatch to missing value

    tell application "Finder"
        set windowCount to count of Finder windows
        repeat with windowIndex from 1 to windowCount
            set finderWindow to Finder window windowIndex
            set windowTitle to name of finderWindow as text
            if windowTitle is wantedTitle then
                if bestMatch is missing value then set bestMatch to finderWindow
                set windowBounds to bounds of finderWindow
                if my nearEnough(item 1 of windowBounds, wantedLeft) and my nearEnough(item 2 of windowBounds, wantedTop) and my nearEnough(item 3 of windowBounds, wantedRight) and my nearEnough(item 4 of windowBounds, wantedBottom) then
                    set bestMatch to finderWindow
                    exit repeat
                end if
            end if
        end repeat

        if bestMatch is missing value and (count of Finder windows) is 1 then
            set bestMatch to item 1 of Finder windows
        end if

        if bestMatch is missing value then return ""

        try
            return POSIX path of (target of bestMatch as alias)
        on error
            try
                return URL of target of bestMatch
            on error
                return ""
            end try
        end try
    end tell
end run

on nearEnough(firstNumber, secondNumber)
    set delta to firstNumber - secondNumber
    if delta < 0 then set delta to -delta
    return delta < 12
end nearEnough)");
    return script;
}

QStringList FinderWindowContentsService::scriptArguments(const WindowInfo& window)
{
    return QStringList{window.title} + finderRoundedEdges(window.frame);
}

QString FinderWindowContentsService::cleanPath(const QString& answer)
{
    QString path = answer;
    const QUrl url(answer);
    if (url.isValid() && url.isLocalFile())
        path = url.toLocalFile();
    if (path.size() >= 2 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::optional<QUrl> FinderWindowContentsService::folderURL(const WindowInfo& window)
{
    const bool finder = window.bundleIdentifier == finderBundleIdentifier;
    if (!finder && !m_fileManager)
        return std::nullopt;
    const FinderWindowCacheKey key(window);
    if (std::optional<QUrl> kept = cachedFolderURL(key))
        return kept;
    if (!finder) {
        const std::optional<platform::FileManagerWindows> windows = m_fileManager->openWindows(fileManagerTimeout);
        const std::optional<QUrl> folder = windows ? fileManagerFolder(*windows, window) : std::nullopt;
        if (folder)
            cacheFolderURL(*folder, key);
        return folder;
    }
    if (!m_runner)
        return std::nullopt;
    const QStringList arguments = scriptArguments(window);
    platform::ScriptRequest request{finderBundleIdentifier,
                                    platform::ScriptLanguage::AppleScript,
                                    folderScript(),
                                    platform::ScriptOperation::finderWindowFolder,
                                    {{QStringLiteral("title"), window.title},
                                     {QStringLiteral("left"), arguments.at(1).toLongLong()},
                                     {QStringLiteral("top"), arguments.at(2).toLongLong()},
                                     {QStringLiteral("right"), arguments.at(3).toLongLong()},
                                     {QStringLiteral("bottom"), arguments.at(4).toLongLong()}},
                                    scriptTimeout,
                                    arguments};
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    if (!result)
        return std::nullopt;
    const QString answer = result->trimmed();
    if (answer.isEmpty())
        return std::nullopt;
    const QString path = cleanPath(answer);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(path));
    cacheFolderURL(url, key);
    return url;
}

qsizetype FinderWindowContentsService::cachedWindowCount()
{
    const std::lock_guard guard(m_lock);
    return m_folderCache.size();
}

std::optional<QUrl> FinderWindowContentsService::cachedFolderURL(const FinderWindowCacheKey& key)
{
    const std::lock_guard guard(m_lock);
    const auto kept = m_folderCache.constFind(key);
    if (kept == m_folderCache.cend() || m_clock->monotonic() - kept->updatedAt >= folderCacheDuration)
        return std::nullopt;
    return kept->url;
}

void FinderWindowContentsService::cacheFolderURL(const QUrl& url, const FinderWindowCacheKey& key)
{
    const std::lock_guard guard(m_lock);
    m_folderCache.insert(key, FinderWindowCacheEntry{url, m_clock->monotonic()});
    pruneCache();
}

void FinderWindowContentsService::pruneCache()
{
    const Duration now = m_clock->monotonic();
    m_folderCache.removeIf([&](const auto& entry) { return now - entry.value().updatedAt >= pruneAge; });
    while (m_folderCache.size() > maximumCachedWindows) {
        const auto oldest = std::min_element(m_folderCache.cbegin(), m_folderCache.cend(),
                                             [](const auto& a, const auto& b) { return a.updatedAt < b.updatedAt; });
        m_folderCache.erase(oldest);
    }
}

} // namespace quaymark
