#include "Services/Conversations/Dived/DivedGlobalState.hpp"

namespace quaymark::dived {

QSet<QString> GlobalState::sidebarThreadIDs() const
{
    QSet<QString> ids = projectlessThreadIDs;
    for (auto it = projectPathsByThreadID.cbegin(); it != projectPathsByThreadID.cend(); ++it)
        ids.insert(it.key());
    for (const QString& id : pinnedThreadIDs)
        ids.insert(id);
    for (const CustomSection& section : customSections) {
        for (const QString& id : section.threadIDs)
            ids.insert(id);
    }
    return ids;
}

} // namespace quaymark::dived
