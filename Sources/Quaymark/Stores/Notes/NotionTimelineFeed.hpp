#pragma once

#include "Stores/Notes/NotionSidebarStore.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// The recently edited notes of one Notion or Obsidian process for the panel's timeline: a store
// of the feed's own reads the process's notes while the panel is visible, and the feed publishes
// the top-level recent notes that carry an edit time. Main thread.
class NotionTimelineFeed final : public QObject {
    Q_OBJECT
public:
    using ReaderFactory = std::function<std::shared_ptr<NotionSidebarReading>()>;
    using OpenReaction = std::function<void(NotionSidebarOpenResult result, bool obsidian)>;

    struct Environment {
        Scheduler* scheduler = nullptr;
        std::shared_ptr<platform::FileEvents> events;
        // A reader for each new process followed; none: the feed follows nothing.
        ReaderFactory makeReader;
        // What an open's result leads to (the notes list's short messages and permission guidance).
        OpenReaction openResult;
    };

    NotionTimelineFeed(bool obsidian, Environment environment, QObject* parent = nullptr);
    ~NotionTimelineFeed() override;

    bool isObsidian() const { return m_obsidian; }
    const QList<NotionSidebarEntry>& entries() const { return m_entries; }
    NotionSidebarStore* store() const { return m_store.get(); }

    // Follows the process (none: nothing) and lets its store read while the panel is visible.
    void update(std::optional<qint32> pid, bool panelVisible, NotionSidebarStore::BusyTest isBusy);
    // Queues the open on the store when the entry is of the process followed; nothing otherwise.
    void open(const NotionSidebarEntry& entry, std::function<void()> prepare);
    // The entry of that id and process, opened as above.
    void open(const QUuid& id, qint32 pid, std::function<void()> prepare);

Q_SIGNALS:
    void entriesChanged();

private:
    void apply(const std::optional<NotionSidebarSnapshot>& snapshot);

    const bool m_obsidian;
    Environment m_env;
    QList<NotionSidebarEntry> m_entries;
    std::shared_ptr<NotionSidebarStore> m_store;
    QMetaObject::Connection m_subscription;
};

// The program's two feeds, Notion's and Obsidian's, once start-up installs them; announces a
// change of either's entries. Main thread.
class NotionTimelineFeeds final : public QObject {
    Q_OBJECT
public:
    static NotionTimelineFeeds& shared();

    void install(NotionTimelineFeed* notion, NotionTimelineFeed* obsidian);
    NotionTimelineFeed* feed(bool obsidian) const { return obsidian ? m_obsidian.data() : m_notion.data(); }
    QList<NotionSidebarEntry> entries(bool obsidian) const;

Q_SIGNALS:
    void entriesChanged();

private:
    QPointer<NotionTimelineFeed> m_notion;
    QPointer<NotionTimelineFeed> m_obsidian;
};

// Tells a feed which process to follow and whether the panel is visible: its own idea of the
// panel's visibility follows "Quaymark.panelDidShow" and "Quaymark.panelDidHide". Main thread.
class NotionTimelineActivation final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        // The running process of the feed's application; none when it does not run.
        std::function<std::optional<qint32>()> pid;
        // Whether the main panel is shown now (read when the activation appears).
        std::function<bool()> panelIsVisible;
        NotionSidebarStore::BusyTest isBusy;
    };

    NotionTimelineActivation(NotionTimelineFeed& feed, Inputs inputs, QObject* parent = nullptr);

    void appear();
    void disappear();
    // The application's process may have changed: follows the new one.
    void processMayHaveChanged();
    bool panelVisible() const { return m_panelVisible; }

private:
    void update(bool panelVisible);

    QPointer<NotionTimelineFeed> m_feed;
    Inputs m_inputs;
    bool m_panelVisible = false;
    std::optional<qint32> m_pid;
};

} // namespace quaymark
