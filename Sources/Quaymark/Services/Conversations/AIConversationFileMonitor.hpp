#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/System/FileEvents.hpp"
#include "Services/FileChangeWatcher.hpp"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quaymark {

// Watches the data folders of the AI assistants whose conversations the panel lists and tells
// its owner which assistant's data changed, so that the owner re-reads only that one. It reads
// nothing itself. Main thread.
class AIConversationFileMonitor {
public:
    struct Source {
        QStringList roots;
        // True when a change of the file at this absolute path matters for the conversations.
        std::function<bool(const QString& path)> isRelevant;
    };

    using ChangeHandler = std::function<void(const QString& bundleIdentifier)>;

    AIConversationFileMonitor(QString home, std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler,
                              ChangeHandler onChange);
    AIConversationFileMonitor(const AIConversationFileMonitor&) = delete;
    AIConversationFileMonitor& operator=(const AIConversationFileMonitor&) = delete;

    // The four assistants' sources below `home`, keyed by bundle identifier.
    static std::map<QString, Source> sources(const QString& home);

    // Makes the running watchers match the wanted assistants: unknown identifiers are ignored,
    // watchers no longer wanted stop, and a wanted assistant without a watcher gets one over the
    // roots that exist now (none exist: it stays unwatched until a later call). `changed` is
    // left as it is.
    void watch(const QSet<QString>& bundleIdentifiers);
    bool isWatching(const QString& bundleIdentifier) const;

    // The assistants whose watched files changed since the owner last took them out; the monitor
    // only inserts.
    QSet<QString> changed;

private:
    void didChange(const QString& bundleIdentifier);

    QString m_home;
    std::map<QString, Source> m_sources;
    std::shared_ptr<platform::FileEvents> m_events;
    Scheduler& m_scheduler;
    ChangeHandler m_onChange;
    QHash<QString, std::shared_ptr<FileChangeWatcher>> m_watchers;
};

} // namespace quaymark
