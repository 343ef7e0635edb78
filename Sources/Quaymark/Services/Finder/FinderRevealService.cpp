#include "Services/Finder/FinderRevealService.hpp"

#include "Platform/Platform.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

namespace quaymark {

namespace {

QUrl revealStandardized(const QUrl& url)
{
    if (!url.isLocalFile())
        return url.adjusted(QUrl::NormalizePathSegments);
    return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
}

QCoro::Task<void> revealOpenAndForget(std::shared_ptr<platform::Workspace> workspace, QUrl folder)
{
    co_await workspace->openUrl(std::move(folder));
}

} // namespace

FinderRevealService::FinderRevealService(std::shared_ptr<platform::FileReveal> fileManager, OpenFolder openFolder, QObject* parent)
    : QObject(parent), m_fileManager(std::move(fileManager)), m_openFolder(std::move(openFolder))
{
}

FinderRevealService& FinderRevealService::shared()
{
    static FinderRevealService* instance = [] {
        const platform::Platform& platform = platform::Platform::shared();
        std::shared_ptr<platform::Workspace> workspace = platform.workspace;
        OpenFolder open = [workspace](const QUrl& folder) {
            if (workspace)
                revealOpenAndForget(workspace, folder);
        };
        return new FinderRevealService(platform.fileReveal, std::move(open));
    }();
    return *instance;
}

bool FinderRevealService::reveal(const QUrl& url)
{
    const QUrl standardized = revealStandardized(url);
    struct stat info {};
    if (!standardized.isLocalFile() || ::stat(NativePath::toNative(standardized.toLocalFile()).constData(), &info) != 0)
        return false;
    show({standardized});
    return true;
}

void FinderRevealService::reveal(const QList<QUrl>& urls)
{
    QList<QUrl> standardized;
    standardized.reserve(urls.size());
    for (const QUrl& url : urls)
        standardized.append(revealStandardized(url));
    if (standardized.isEmpty())
        return;
    show(std::move(standardized));
}

QList<QUrl> FinderRevealService::enclosingFolders(const QList<QUrl>& urls)
{
    QList<QUrl> folders;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QUrl folder = QUrl::fromLocalFile(path == QLatin1String("/") ? path : QFileInfo(path).path());
        if (folders.contains(folder))
            continue;
        folders.append(folder);
        if (folders.size() == maximumFallbackFolders)
            break;
    }
    return folders;
}

void FinderRevealService::show(QList<QUrl> urls)
{
    const auto fallBack = [open = m_openFolder, urls] {
        if (!open)
            return;
        for (const QUrl& folder : enclosingFolders(urls))
            open(folder);
    };
    if (!m_fileManager) {
        fallBack();
        return;
    }
    m_fileManager->showItems(urls, showTimeout, this, [fallBack](bool shown) {
        if (!shown)
            fallBack();
    });
}

} // namespace quaymark
