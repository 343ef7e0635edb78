#include "App/Conversations/WatchedConversations.hpp"

namespace quaymark {

WatchedConversations::WatchedConversations(std::shared_ptr<ConversationsSeam> reader, QString home,
                                           std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler)
    : m_reader(std::move(reader))
    , m_monitor(std::move(home), std::move(events), scheduler, [this](const QString& id) {
        if (m_onChange)
            m_onChange(id);
    })
{
}

void WatchedConversations::read(Assistant assistant, const ReadInputs& inputs, Done done)
{
    if (m_reader)
        m_reader->read(assistant, inputs, std::move(done));
    else if (done)
        done({});
}

bool WatchedConversations::hasChanged(const QString& bundleIdentifier) const
{
    return m_monitor.changed.contains(bundleIdentifier);
}

void WatchedConversations::clearChanged(const QString& bundleIdentifier)
{
    m_monitor.changed.remove(bundleIdentifier);
}

bool WatchedConversations::isWatched(const QString& bundleIdentifier) const
{
    return m_monitor.isWatching(bundleIdentifier);
}

void WatchedConversations::watch(const QSet<QString>& bundleIdentifiers)
{
    m_monitor.watch(bundleIdentifiers);
}

} // namespace quaymark
