#pragma once

#include "Foundation/Clock.hpp"
#include "Localization/QuaymarkLanguage.hpp"
#include "Services/Conversations/ConversationPreview.hpp"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Reads the excerpt a note card shows. Blocking; called off the main thread.
class ConversationPreviewNoteReader {
public:
    virtual ~ConversationPreviewNoteReader() = default;
    virtual std::optional<QString> excerpt(const ConversationPreviewNote& note) = 0;
};

// What the tab-preview drawer's cards show beyond their row: the body (a conversation's last
// message, a note's excerpt), a conversation's subtitle and relative times. Loaded bodies are
// cached by subject and update time; what the drawer has shown is remembered on the main thread
// so a card loaded before shows its text at once.
class ConversationPreviewService {
public:
    // Entries each map holds before it is emptied whole at the next store.
    static constexpr int cacheLimit = 300;

    struct Environment {
        QString home;                     // the assistants' data folders are found below it
        const Clock* clock = nullptr;     // "now" of relative times; the system clock when none
        std::function<QuaymarkLanguage()> language; // the interface language when none
        std::shared_ptr<ConversationPreviewNoteReader> notionReader;   // none: notes show no excerpt
        std::shared_ptr<ConversationPreviewNoteReader> obsidianReader; // none: notes show no excerpt
        // Reads a conversation's last message off the main thread; none: the assistants' own
        // readers over `home`.
        std::function<std::optional<QString>(ConversationPreviewKind, const QString& id)> lastMessageReader;
    };

    // Bodies loaded once, keyed by subject; an entry holds only for the update time it was
    // stored with. Safe from any thread.
    class DetailCache {
    public:
        std::optional<ConversationPreviewDetail> value(const QString& key, const QDateTime& updatedAt) const;
        void store(const ConversationPreviewDetail& detail, const QString& key, const QDateTime& updatedAt);
        int count() const;

    private:
        mutable QMutex m_lock;
        QHash<QString, std::pair<QDateTime, ConversationPreviewDetail>> m_values;
    };

    explicit ConversationPreviewService(Environment environment);
    ConversationPreviewService(const ConversationPreviewService&) = delete;
    ConversationPreviewService& operator=(const ConversationPreviewService&) = delete;
    // The program's service over the user's home folder, created on first use (main thread).
    static ConversationPreviewService& shared();

    // The card body, loaded on a pool thread; the future finishes on that thread. A load that
    // started always completes and fills the cache, even when nobody waits for it any more.
    QFuture<ConversationPreviewDetail> detail(const ConversationPreview& preview) const;
    // Loads the body and records it as shown, back on the main thread.
    void prefetch(const ConversationPreview& preview);
    // Main thread.
    void recordShownDetail(const ConversationPreviewDetail& detail, const ConversationPreview& preview);
    std::optional<ConversationPreviewDetail> readyDetail(const ConversationPreview& preview) const;
    int shownDetailCount() const { return int(m_shownDetails.size()); }

    // The identity, "|" and the update time in seconds since 1970 ("-" when there is none).
    static QString shownKey(const ConversationPreview& preview);
    // The project name (when there is one, even empty) and the relative time, joined by " · ".
    QString subtitle(const DivedSidebarThreadInfo& thread, const std::optional<QString>& projectName) const;
    QString relativeTime(const QDateTime& date) const;

    // The cache key of a subject: the kind and id of a thread (two assistants' threads never
    // share an entry), the identity of a note; none for a closed tab, which is never stored.
    static std::optional<QString> cacheKey(const ConversationPreview& preview);
    // The last message of one conversation, through that assistant's reader (WorkBuddy has none).
    static std::optional<QString> readLastMessage(ConversationPreviewKind kind, const QString& id, const QString& home);

    DetailCache& cache() const { return *m_cache; }

private:
    Environment m_environment;
    std::shared_ptr<DetailCache> m_cache = std::make_shared<DetailCache>();
    QHash<QString, ConversationPreviewDetail> m_shownDetails; // main thread
    QObject m_context;                                          // main thread
};

} // namespace quaymark
