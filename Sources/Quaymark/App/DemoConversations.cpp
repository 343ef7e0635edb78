#include "App/DemoConversations.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Simulated/SimulatedWorkspace.hpp"
#include "Stores/AppState.hpp"
#include "Stores/OffMainThread.hpp"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark {

namespace {

// The largest file read: the demo data is a few kilobytes.
constexpr qint64 demoConversationsFileLimit = 1024 * 1024;

DivedSidebarThreadInfo demoConversationThread(const QJsonObject& object, const QDateTime& anchor)
{
    DivedSidebarThreadInfo thread;
    thread.id = object.value(QStringLiteral("id")).toString();
    thread.title = object.value(QStringLiteral("title")).toString();
    thread.updatedAt = anchor.addSecs(-qint64(object.value(QStringLiteral("minutesAgo")).toDouble() * 60));
    thread.isUnread = object.value(QStringLiteral("isUnread")).toBool();
    thread.isRunning = object.value(QStringLiteral("isRunning")).toBool();
    thread.isChild = object.value(QStringLiteral("isChild")).toBool();
    thread.isMarkedUnreadInApp = object.value(QStringLiteral("isMarkedUnreadInApp")).toBool();
    return thread;
}

} // namespace

DemoConversations::DemoConversations(QString filePath, const Clock& clock)
    : m_filePath(std::move(filePath))
    , m_anchor(clock.now())
{
}

QString DemoConversations::defaultFilePath()
{
    return ResourceLocator::resourcePath(QStringLiteral("Demo/conversations.json"));
}

std::shared_ptr<DemoConversations> DemoConversations::forPlatform(const platform::Platform& platform, const Clock& clock)
{
    if (!dynamic_cast<const platform::SimulatedWorkspace*>(platform.workspace.get()))
        return nullptr;
    const QString path = defaultFilePath();
    if (!QFileInfo(path).isFile())
        return nullptr;
    return std::make_shared<DemoConversations>(path, clock);
}

QList<DivedSidebarProjectInfo> DemoConversations::parse(const QByteArray& json, Assistant assistant, const QDateTime& anchor)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonArray entries = document.object().value(AppState::assistantBundleIdentifier(assistant)).toArray();
    QList<DivedSidebarProjectInfo> projects;
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        DivedSidebarProjectInfo project;
        project.id = object.value(QStringLiteral("id")).toString();
        if (project.id.isEmpty())
            continue;
        project.name = object.value(QStringLiteral("name")).toString();
        if (const QJsonValue path = object.value(QStringLiteral("path")); path.isString())
            project.path = path.toString();
        project.isPinnedThreads = object.value(QStringLiteral("isPinnedThreads")).toBool();
        project.isCustomSection = object.value(QStringLiteral("isCustomSection")).toBool();
        project.isCollapsedByDefault = object.value(QStringLiteral("isCollapsedByDefault")).toBool();
        for (const QJsonValue& thread : object.value(QStringLiteral("threads")).toArray()) {
            DivedSidebarThreadInfo info = demoConversationThread(thread.toObject(), anchor);
            if (!info.id.isEmpty())
                project.threads.append(std::move(info));
        }
        projects.append(std::move(project));
    }
    return projects;
}

void DemoConversations::read(Assistant assistant, const ReadInputs&, Done done)
{
    // The file is read on a pool thread; the answer comes back on the main thread.
    runOffMainThread(
        [path = m_filePath, assistant, anchor = m_anchor] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > demoConversationsFileLimit)
                return QList<DivedSidebarProjectInfo>();
            return parse(file.readAll(), assistant, anchor);
        },
        [done = std::move(done)](const QList<DivedSidebarProjectInfo>& projects) {
            if (done)
                done(projects);
        });
}

} // namespace quaymark
