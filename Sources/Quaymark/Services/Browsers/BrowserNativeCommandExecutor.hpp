#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/Browsers/BrowserInteractionCommand.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class Workspace;
} // namespace platform

// One recorded menu element. `path` locates it: the index among the menu bar's children, then an
// index into menuItems() of each element reached so far. Titles are never read.
struct BrowserNativeMenuItem {
    QString title;
    bool isEnabled = true;
    QList<int> path;
    std::optional<BrowserNativeCommandShortcut> shortcut;
    QList<BrowserNativeMenuItem> children;

    bool operator==(const BrowserNativeMenuItem&) const = default;
};

struct BrowserNativeCommandResolution {
    enum class Kind { item, unavailable, disabled, ambiguous };
    Kind kind = Kind::unavailable;
    std::optional<BrowserNativeMenuItem> item; // for item

    bool operator==(const BrowserNativeCommandResolution&) const = default;
};

namespace BrowserNativeCommandLocator {
// Pre-order: each item, then its children flattened.
QList<BrowserNativeMenuItem> flattened(const QList<BrowserNativeMenuItem>& items);
// Leaf items whose shortcut matches the command's: one enabled gives it, one disabled gives
// disabled, two or more ambiguous, none unavailable.
BrowserNativeCommandResolution resolve(BrowserInteractionCommand command, const QList<BrowserNativeMenuItem>& trees);
} // namespace BrowserNativeCommandLocator

struct BrowserNativeCommandCacheKey {
    qint32 ownerPID = 0;
    QDateTime launchDate; // a later process with the same pid gets keys of its own
    BrowserInteractionCommand command = BrowserInteractionCommand::back;

    bool operator==(const BrowserNativeCommandCacheKey&) const = default;
};

inline size_t qHash(const BrowserNativeCommandCacheKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.ownerPID, key.launchDate.toMSecsSinceEpoch(), int(key.command));
}

// Where each command's item was found, per process launch. One entry per command of a launch;
// entries of ended processes stay until the cache goes (five small paths per browser launch).
class BrowserNativeCommandPathCache {
public:
    std::optional<QList<int>> path(const BrowserNativeCommandCacheKey& key) const;
    void store(const BrowserNativeCommandCacheKey& key, QList<int> path);
    void remove(const BrowserNativeCommandCacheKey& key);
    qsizetype count() const;

private:
    mutable std::mutex m_lock;
    QHash<BrowserNativeCommandCacheKey, QList<int>> m_paths;
};

enum class BrowserNativeCommandExecutionResult {
    itemPressed,
    itemNotFound,
    itemDisabled,
    itemAmbiguous,
    pressFailed,
    notTrusted,
    processGone,
    deadlinePassed,
    pressTimedOut,
};

QString toString(BrowserNativeCommandExecutionResult result);

// Presses a browser's own menu item for a command, found by its key equivalent within a time
// budget and a bounded walk of the menu bar. Blocking: run it on the browser's serial executor.
// Copies share one path cache.
class BrowserNativeCommandExecutor {
public:
    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::Workspace> workspace;
        const Clock* clock = nullptr; // none: the system clock
    };

    static constexpr Duration defaultMessagingTimeout = Duration(80);
    static constexpr Duration defaultOperationTimeout = Duration(900);
    static constexpr int defaultMaximumDepth = 6;
    static constexpr int defaultMaximumItemCount = 500;

    explicit BrowserNativeCommandExecutor(Dependencies dependencies);

    Duration messagingTimeout = defaultMessagingTimeout;
    Duration operationTimeout = defaultOperationTimeout;
    int maximumDepth = defaultMaximumDepth;
    int maximumItemCount = defaultMaximumItemCount;

    BrowserNativeCommandExecutionResult perform(BrowserInteractionCommand command, qint32 ownerPID) const;

    const std::shared_ptr<BrowserNativeCommandPathCache>& cache() const { return m_cache; }

private:
    using Element = platform::AccessibilityElement;
    class Walk;

    Dependencies m_deps;
    std::shared_ptr<BrowserNativeCommandPathCache> m_cache = std::make_shared<BrowserNativeCommandPathCache>();
};

} // namespace quaymark
