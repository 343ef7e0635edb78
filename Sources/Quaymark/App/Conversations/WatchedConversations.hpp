#pragma once

#include "Services/Conversations/AIConversationFileMonitor.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <functional>
#include <memory>

namespace quaymark {

// The assistants' conversations read by `reader`, with their data folders watched: what changed
// and what is watched come from the file monitor, and each reported change goes to the handler
// (the central state's re-read of that assistant). Main thread.
class WatchedConversations final : public ConversationsSeam {
public:
    WatchedConversations(std::shared_ptr<ConversationsSeam> reader, QString home,
                         std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler);

    // Called with the bundle identifier whose data changed, after it went into the changed set.
    void setChangeHandler(std::function<void(const QString&)> handler) { m_onChange = std::move(handler); }

    void read(Assistant assistant, const ReadInputs& inputs, Done done) override;
    bool hasChanged(const QString& bundleIdentifier) const override;
    void clearChanged(const QString& bundleIdentifier) override;
    bool isWatched(const QString& bundleIdentifier) const override;
    void watch(const QSet<QString>& bundleIdentifiers) override;

    const std::shared_ptr<ConversationsSeam>& reader() const { return m_reader; }

private:
    std::shared_ptr<ConversationsSeam> m_reader;
    std::function<void(const QString&)> m_onChange;
    AIConversationFileMonitor m_monitor;
};

} // namespace quaymark
