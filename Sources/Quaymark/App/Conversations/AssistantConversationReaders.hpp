#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"
#include "Services/Conversations/Claude/ClaudeSessionService.hpp"
#include "Services/Conversations/DSH/DSHSessionService.hpp"
#include "Services/Conversations/Dived/DivedSidebarService.hpp"
#include "Services/Conversations/WorkBuddy/WorkBuddySessionService.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QString>

#include <functional>
#include <memory>

namespace quaymark {

class SerialQueue;

// The four assistants' readers over one home folder. Each read runs a reader's snapshot on a
// queue of its own assistant (a slow database of one never delays another) and answers on the
// main thread. Before the first read, `prepare` runs on every queue once (the demo home writes
// its files there). Watching is not done here: WatchedConversations adds it.
class AssistantConversationReaders final : public ConversationsSeam {
public:
    struct Options {
        QString home;
        const Clock* clock = nullptr; // none: the system clock
        QString cacheFolder;          // the Dived thread cache's folder; empty: our cache folder
        std::function<void()> prepare;
    };
    explicit AssistantConversationReaders(Options options);
    // The program's readers: on the simulated desktop over the demo home in the cache folder
    // (written before the first read), else over the user's home folder.
    static std::shared_ptr<AssistantConversationReaders> forPlatform(const platform::Platform& platform,
                                                                     const QuaymarkFolders& folders,
                                                                     const Clock& clock);
    ~AssistantConversationReaders() override;

    const QString& home() const { return m_home; }

    void read(Assistant assistant, const ReadInputs& inputs, Done done) override;
    bool hasChanged(const QString&) const override { return false; }
    void clearChanged(const QString&) override {}
    bool isWatched(const QString&) const override { return false; }
    void watch(const QSet<QString>&) override {}

    // The snapshot itself, on the caller's thread.
    QList<DivedSidebarProjectInfo> snapshot(Assistant assistant, const ReadInputs& inputs) const
    {
        return m_readers.snapshot(assistant, inputs);
    }

private:
    struct Prepared;
    // The readers are values whose copies share their caches.
    struct Readers {
        DivedSidebarService dived;
        ClaudeSessionService claude;
        DSHSessionService dsh;
        WorkBuddySessionService workBuddy;
        QList<DivedSidebarProjectInfo> snapshot(Assistant assistant, const ReadInputs& inputs) const;
    };
    QString m_home;
    Readers m_readers;
    std::shared_ptr<Prepared> m_prepared;
    std::unique_ptr<SerialQueue> m_queues[4];
};

} // namespace quaymark
