#include "Services/Notes/Notion/NotionAppSession.hpp"

#include "Models/Notes/NotionSidebarModels.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Conversations/NoteAppURLs.hpp"

namespace quaymark {

namespace {

bool isNotionApplication(const platform::RunningApplication& application)
{
    return application.bundleIdentifier == QLatin1String(NotionSidebarFeature::notionBundleIdentifier);
}

} // namespace

NotionAppSession::NotionAppSession(platform::Workspace& workspace, QObject* parent)
    : QObject(parent)
{
    for (const platform::RunningApplication& application : workspace.runningApplications()) {
        if (isNotionApplication(application))
            apply(application.pid, application.launchDate, true);
    }
    connect(&workspace, &platform::Workspace::applicationLaunched, this, [this](const platform::RunningApplication& application) {
        if (isNotionApplication(application))
            apply(application.pid, application.launchDate, true);
    });
    connect(&workspace, &platform::Workspace::applicationTerminated, this,
            [this](const platform::RunningApplication& application) { apply(application.pid, std::nullopt, false); });
}

void NotionAppSession::apply(qint32 pid, const std::optional<QDateTime>& launchedAt, bool running)
{
    QMutexLocker locker(&m_table->lock);
    if (running)
        m_table->running.insert(pid, launchedAt);
    else
        m_table->running.remove(pid);
}

std::optional<QDateTime> NotionAppSession::launchDate(qint32 pid) const
{
    QMutexLocker locker(&m_table->lock);
    const auto found = m_table->running.constFind(pid);
    if (found == m_table->running.constEnd())
        return std::nullopt;
    return *found;
}

NotionSidebarService::Session NotionAppSession::session() const
{
    return [table = m_table](qint32 pid) -> std::optional<QDateTime> {
        QMutexLocker locker(&table->lock);
        const auto found = table->running.constFind(pid);
        if (found == table->running.constEnd())
            return std::nullopt;
        return *found;
    };
}

std::function<std::optional<qint32>()> NotionAppSession::runningProcess() const
{
    return [table = m_table]() -> std::optional<qint32> {
        QMutexLocker locker(&table->lock);
        std::optional<qint32> lowest;
        for (auto it = table->running.cbegin(); it != table->running.cend(); ++it) {
            if (!lowest || it.key() < *lowest)
                lowest = it.key();
        }
        return lowest;
    };
}

NotionSidebarService::Opener NotionAppSession::openerOf(platform::Workspace& workspace)
{
    QPointer<platform::Workspace> live(&workspace);
    return [live](QUrl url) -> QCoro::Task<bool> {
        if (!live || !NoteAppURLs::isOpenable(url, QStringLiteral("notion")) || url.scheme() != QLatin1String("notion"))
            co_return false;
        const std::optional<QString> application = live->applicationPath(NoteAppURLs::notionBundleIdentifier);
        if (!application)
            co_return false;
        const QString path = *application;
        QCoro::Task<std::expected<void, platform::WorkspaceError>> opening = live->openUrl(url, path);
        const std::expected<void, platform::WorkspaceError> opened = co_await opening;
        co_return opened.has_value();
    };
}

} // namespace quaymark
