#include "Models/Conversations/DivedSidebarThreadInfo.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

size_t qHash(const DivedSidebarThreadInfo& thread, size_t seed)
{
    return HashBuilder(seed)
        .add(thread.id)
        .add(thread.title)
        .add(thread.updatedAt)
        .add(thread.isUnread)
        .add(thread.isRunning)
        .add(thread.isChild)
        .add(thread.isMarkedUnreadInApp)
        .value();
}

} // namespace quaymark
