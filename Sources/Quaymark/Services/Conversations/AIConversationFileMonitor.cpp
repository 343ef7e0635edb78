#include "Services/Conversations/AIConversationFileMonitor.hpp"

#include "Services/Conversations/AIConversationData.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark {

namespace {

QString monitorLastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

bool monitorDivedIsRelevant(const QString& path)
{
    const QString name = monitorLastComponent(path);
    return name.startsWith(QLatin1String(".dived-global-state")) || name.startsWith(QLatin1String("session_index.jsonl"))
           || name.startsWith(QLatin1String("state_5.sqlite")) || name == QLatin1String("chat_processes.json")
           || path.contains(QLatin1String("/.dived/sessions/"));
}

bool monitorClaudeIsRelevant(const QString& path)
{
    return path.contains(QLatin1String("/claude-code-sessions/")) || path.contains(QLatin1String("/Local Storage/leveldb/"))
           || path.endsWith(QLatin1String("/claude_desktop_config.json"));
}

bool monitorWorkBuddyIsRelevant(const QString& path)
{
    return path.endsWith(QLatin1String("/conversations.json")) || path.contains(QLatin1String("/workbuddy.db"))
           || path.endsWith(QLatin1String("/account-snapshot.json"));
}

} // namespace

AIConversationFileMonitor::AIConversationFileMonitor(QString home, std::shared_ptr<platform::FileEvents> events,
                                                     Scheduler& scheduler, ChangeHandler onChange)
    : m_home(std::move(home))
    , m_sources(sources(m_home))
    , m_events(std::move(events))
    , m_scheduler(scheduler)
    , m_onChange(std::move(onChange))
{
}

std::map<QString, AIConversationFileMonitor::Source> AIConversationFileMonitor::sources(const QString& home)
{
    const QDir dir(home);
    std::map<QString, Source> table;
    table.emplace(QStringLiteral("com.openai.dived"),
                  Source{{dir.filePath(QStringLiteral(".dived"))}, monitorDivedIsRelevant});
    table.emplace(QStringLiteral("com.anthropic.claudefordesktop"),
                  Source{{aiconversations::applicationSupportFolder(home, QStringLiteral("Claude"))}, monitorClaudeIsRelevant});
    table.emplace(QStringLiteral("com.tencent.workbuddy.mac"),
                  Source{{dir.filePath(QStringLiteral(".workbuddy"))}, monitorWorkBuddyIsRelevant});
    table.emplace(QStringLiteral("com.deepseek.dsh"),
                  Source{{dir.filePath(QStringLiteral(".dsh/storages"))}, [](const QString&) { return true; }});
    return table;
}

void AIConversationFileMonitor::watch(const QSet<QString>& bundleIdentifiers)
{
    QSet<QString> wanted;
    for (const QString& id : bundleIdentifiers) {
        if (m_sources.contains(id))
            wanted.insert(id);
    }
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        if (!wanted.contains(it.key()))
            it = m_watchers.erase(it);
        else
            ++it;
    }
    // The roots are found afresh: the Claude folder moves to where the app's data is found now.
    std::optional<std::map<QString, Source>> current;
    for (const QString& id : std::as_const(wanted)) {
        if (m_watchers.contains(id))
            continue;
        if (!current)
            current = sources(m_home);
        const Source& source = current->at(id);
        QStringList roots;
        for (const QString& root : source.roots) {
            if (QFileInfo::exists(root))
                roots.append(root);
        }
        if (roots.isEmpty())
            continue;
        std::unique_ptr<FileChangeWatcher> watcher =
            FileChangeWatcher::create(m_events, m_scheduler, roots, source.isRelevant, [this, id] { didChange(id); });
        if (watcher)
            m_watchers.insert(id, std::shared_ptr<FileChangeWatcher>(std::move(watcher)));
    }
}

bool AIConversationFileMonitor::isWatching(const QString& bundleIdentifier) const
{
    return m_watchers.contains(bundleIdentifier);
}

void AIConversationFileMonitor::didChange(const QString& bundleIdentifier)
{
    // Watchers end with the monitor, and none calls back after it ended.
    changed.insert(bundleIdentifier);
    if (m_onChange)
        m_onChange(bundleIdentifier);
}

} // namespace quaymark
