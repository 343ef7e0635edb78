#include "Services/Browsers/BrowserTabChangeFollower.hpp"

#include "Foundation/FileStamp.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/System/FileEvents.hpp"
#include "Services/Browsers/Sessions/BrowserSessionFiles.hpp"

#include <atomic>

namespace quaymark {

namespace {

// What a tab strip's change sends: a tab added or removed, a title, a selection; and a page
// loaded, whose address may be new (a background tab's page read while it still loaded has none).
// A window coming to the front changes no tab (the window server tells the windows' new order).
const QStringList& tabChangeNotifications()
{
    static const QStringList names{platform::ax::kCreated, platform::ax::kUIElementDestroyed, platform::ax::kTitleChanged,
                                   platform::ax::kValueChanged, platform::ax::kLoadComplete};
    return names;
}

// Whether a folder's event may have changed a session file the browser's tabs are read from: the
// event names a session file found with another stamp than the last one told, or names nothing
// (anything may have changed). Other files (the browser's copy on its way, its backups) and a
// session file gone (renamed away before its new copy comes) tell nothing. `told`: the stamps of
// the folder's session files as last told; called for one folder's events one at a time.
bool mayChangeSessionFile(const platform::FileEvents::Event& event, QHash<QString, FileStamp>& told)
{
    if (event.isGone || event.isOverflow || event.touchedNames.isEmpty())
        return true;
    bool changed = false;
    for (const QString& name : event.touchedNames) {
        if (!BrowserSessionFiles::isSessionFileName(name))
            continue;
        const std::optional<FileStamp> stamp = FileStamp::of(event.path + u'/' + name);
        if (!stamp) {
            told.remove(name);
            continue;
        }
        const auto before = told.constFind(name);
        if (before != told.cend() && *before == *stamp)
            continue;
        told.insert(name, *stamp);
        changed = true;
    }
    return changed;
}

} // namespace

struct BrowserTabChangeFollower::Followed {
    std::unique_ptr<platform::AccessibilityObserver> observer;
    QHash<QString, std::shared_ptr<platform::FileEvents::Watch>> folders;
    // A sessionWritten queued and not yet sent: the folders' next events wait for it.
    std::shared_ptr<std::atomic<bool>> writeQueued = std::make_shared<std::atomic<bool>>(false);
};

BrowserTabChangeFollower::BrowserTabChangeFollower(std::shared_ptr<platform::Accessibility> accessibility,
                                                   std::shared_ptr<platform::FileEvents> fileEvents, QObject* parent)
    : QObject(parent), m_accessibility(std::move(accessibility)), m_fileEvents(std::move(fileEvents))
{
    if (m_accessibility)
        connect(m_accessibility.get(), &platform::Accessibility::applicationJoined, this, &BrowserTabChangeFollower::onApplicationJoined);
}

BrowserTabChangeFollower::~BrowserTabChangeFollower() = default;

void BrowserTabChangeFollower::follow(qint32 pid, const QStringList& sessionFolders)
{
    if (pid <= 0)
        return;
    std::shared_ptr<Followed>& followed = m_followed[pid];
    if (!followed)
        followed = std::make_shared<Followed>();
    observeTree(pid, *followed);
    if (!m_fileEvents)
        return;
    for (const QString& folder : sessionFolders) {
        if (folder.isEmpty() || followed->folders.contains(folder))
            continue;
        // The watch ends before the follower goes, and waits for a handler under way.
        // One write queued at a time, sent for the events of session files alone.
        const auto handler = [this, pid, queued = followed->writeQueued,
                              told = QHash<QString, FileStamp>()](const platform::FileEvents::Event& event) mutable {
            if (!mayChangeSessionFile(event, told) || queued->exchange(true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this, pid, queued] {
                    queued->store(false);
                    Q_EMIT sessionWritten(pid);
                },
                Qt::QueuedConnection);
        };
        auto watch = m_fileEvents->watchFolderAndEntries(folder, handler);
        if (watch)
            followed->folders.insert(folder, std::move(watch));
    }
}

void BrowserTabChangeFollower::observeTree(qint32 pid, Followed& followed)
{
    if (followed.observer || !m_accessibility || !m_accessibility->isProcessTrusted())
        return;
    auto created = m_accessibility->createObserver(pid);
    if (!created || !*created)
        return;
    const auto application = m_accessibility->applicationElement(pid);
    bool any = false;
    for (const QString& name : tabChangeNotifications())
        any = (*created)->addNotification(application, name).has_value() || any;
    if (!any)
        return;
    followed.observer = std::move(*created);
    const platform::AccessibilityObserver* observer = followed.observer.get();
    connect(observer, &platform::AccessibilityObserver::notified, this,
            [this, pid, observer](const platform::AccessibilityElement& element, const QString& notification) {
                const auto name = notification == platform::ax::kTitleChanged ? observer->notifiedName() : std::nullopt;
                const auto identity = name ? m_accessibility->elementIdentity(element) : std::nullopt;
                if (identity)
                    Q_EMIT renamed(pid, *identity, *name);
                else
                    Q_EMIT changed(pid);
            });
}

void BrowserTabChangeFollower::onApplicationJoined(qint32 pid)
{
    const auto it = m_followed.constFind(pid);
    if (it == m_followed.cend())
        return;
    observeTree(pid, **it);
    Q_EMIT treeJoined(pid);
}

void BrowserTabChangeFollower::keepOnly(const QSet<qint32>& pids)
{
    m_followed.removeIf([&](const auto& entry) { return !pids.contains(entry.key()); });
}

bool BrowserTabChangeFollower::follows(qint32 pid) const
{
    const auto it = m_followed.constFind(pid);
    return it != m_followed.cend() && ((*it)->observer || !(*it)->folders.isEmpty());
}

} // namespace quaymark
