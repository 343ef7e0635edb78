#include "Stores/Notes/NotionTimelineFeed.hpp"

#include "Foundation/NotificationCenter.hpp"

namespace quaymark {

NotionTimelineFeed::NotionTimelineFeed(bool obsidian, Environment environment, QObject* parent)
    : QObject(parent)
    , m_obsidian(obsidian)
    , m_env(std::move(environment))
{
}

NotionTimelineFeed::~NotionTimelineFeed()
{
    disconnect(m_subscription);
    if (m_store)
        m_store->setActive(false, {});
}

void NotionTimelineFeed::update(std::optional<qint32> pid, bool panelVisible, NotionSidebarStore::BusyTest isBusy)
{
    if (m_store && pid && *pid == m_store->pid()) {
        m_store->setActive(panelVisible, std::move(isBusy));
        return;
    }
    if (!m_store && !pid)
        return;
    if (m_store)
        m_store->setActive(false, isBusy);
    std::shared_ptr<NotionSidebarStore> next;
    if (pid && m_env.makeReader && m_env.scheduler) {
        if (std::shared_ptr<NotionSidebarReading> reader = m_env.makeReader())
            next = std::make_shared<NotionSidebarStore>(*pid, std::move(reader), *m_env.scheduler, m_env.events);
    }
    disconnect(m_subscription);
    m_store = std::move(next);
    if (!m_store) {
        apply(std::nullopt);
        return;
    }
    NotionSidebarStore* store = m_store.get();
    m_subscription = connect(store, &NotionSidebarStore::snapshotChanged, this, [this, store] {
        if (m_store.get() == store)
            apply(store->snapshot());
    });
    apply(store->snapshot());
    m_store->setActive(panelVisible, std::move(isBusy));
}

void NotionTimelineFeed::apply(const std::optional<NotionSidebarSnapshot>& snapshot)
{
    QList<NotionSidebarEntry> next;
    if (snapshot) {
        for (const NotionSidebarGroup& group : snapshot->groups) {
            if (group.id != NotionSidebarGroupKind::Recents)
                continue;
            for (const NotionSidebarEntry& entry : group.entries) {
                if (!entry.ancestors.isEmpty() || !entry.editedAt)
                    continue;
                NotionSidebarEntry kept = entry;
                kept.hasChildren = false;
                next.append(std::move(kept));
            }
            break;
        }
    }
    if (next == m_entries)
        return;
    m_entries = std::move(next);
    Q_EMIT entriesChanged();
}

void NotionTimelineFeed::open(const NotionSidebarEntry& entry, std::function<void()> prepare)
{
    if (!m_store || entry.source.pid != m_store->pid())
        return;
    m_store->open(entry, std::move(prepare), [reaction = m_env.openResult, obsidian = m_obsidian](NotionSidebarOpenResult result) {
        if (reaction)
            reaction(result, obsidian);
    });
}

void NotionTimelineFeed::open(const QUuid& id, qint32 pid, std::function<void()> prepare)
{
    for (const NotionSidebarEntry& entry : std::as_const(m_entries)) {
        if (entry.id == id && entry.source.pid == pid)
            return open(entry, std::move(prepare));
    }
}

NotionTimelineFeeds& NotionTimelineFeeds::shared()
{
    static NotionTimelineFeeds feeds;
    return feeds;
}

void NotionTimelineFeeds::install(NotionTimelineFeed* notion, NotionTimelineFeed* obsidian)
{
    for (NotionTimelineFeed* old : {m_notion.data(), m_obsidian.data()}) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    m_notion = notion;
    m_obsidian = obsidian;
    for (NotionTimelineFeed* feed : {notion, obsidian}) {
        if (feed)
            connect(feed, &NotionTimelineFeed::entriesChanged, this, &NotionTimelineFeeds::entriesChanged);
    }
    Q_EMIT entriesChanged();
}

QList<NotionSidebarEntry> NotionTimelineFeeds::entries(bool obsidian) const
{
    const NotionTimelineFeed* found = feed(obsidian);
    return found ? found->entries() : QList<NotionSidebarEntry>{};
}

NotionTimelineActivation::NotionTimelineActivation(NotionTimelineFeed& feed, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_feed(&feed)
    , m_inputs(std::move(inputs))
{
    NotificationCenter& center = NotificationCenter::shared();
    center.observe(QStringLiteral("Quaymark.panelDidShow"), this, [this](const Notification&) {
        m_panelVisible = true;
        update(m_panelVisible);
    });
    center.observe(QStringLiteral("Quaymark.panelDidHide"), this, [this](const Notification&) {
        m_panelVisible = false;
        update(m_panelVisible);
    });
}

void NotionTimelineActivation::appear()
{
    m_panelVisible = m_inputs.panelIsVisible && m_inputs.panelIsVisible();
    m_pid = m_inputs.pid ? m_inputs.pid() : std::nullopt;
    update(m_panelVisible);
}

void NotionTimelineActivation::disappear()
{
    update(false);
}

void NotionTimelineActivation::processMayHaveChanged()
{
    const std::optional<qint32> pid = m_inputs.pid ? m_inputs.pid() : std::nullopt;
    if (pid == m_pid)
        return;
    m_pid = pid;
    update(m_panelVisible);
}

void NotionTimelineActivation::update(bool panelVisible)
{
    if (m_feed)
        m_feed->update(m_pid, panelVisible, m_inputs.isBusy);
}

} // namespace quaymark
