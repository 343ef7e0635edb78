#pragma once

#include "Services/Notes/Notion/NotionCacheDatabase.hpp"

#include <QByteArray>
#include <QString>

#include <variant>

namespace quaymark {

// The account and space Notion shows: the active tab of its most recently focused saved window,
// else the one signed-in user the cache records.
struct NotionAccountScope {
    QString userID;
    QString spaceID;
    bool operator==(const NotionAccountScope&) const = default;

    // "state.json" files larger than this are not read.
    static constexpr qint64 maximumStateBytes = 1'999'999;

    // What the saved state's text decides: a scope, the cache's answer, or a failure.
    struct UseCache {
        bool operator==(const UseCache&) const = default;
    };
    using StateAnswer = std::variant<NotionAccountScope, UseCache, NotionCacheFailure>;
    static StateAnswer fromState(const QByteArray& stateJson);

    // The single user_root row and its first live space view.
    static NotionCacheResult<NotionAccountScope> fromCache(NotionCacheDatabase& database);

    // The scope for Notion's folder `directory` ("state.json" there), using `database` when the
    // state names none.
    static NotionCacheResult<NotionAccountScope> read(const QString& directory, NotionCacheDatabase& database);
};

} // namespace quaymark
