#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark::platform {

// The attributes a desktop search index keeps for a file, by their index names
// ("kMDItemWhereFroms", "kMDItemTitle", "kMDItemAuthors", "kMDItemNumberOfPages",
// "kMDItemWordCount"). Values are texts, numbers or lists of texts.
class Spotlight {
public:
    static inline const QString whereFromsAttribute = QStringLiteral("kMDItemWhereFroms");
    static inline const QString titleAttribute = QStringLiteral("kMDItemTitle");
    static inline const QString authorsAttribute = QStringLiteral("kMDItemAuthors");
    static inline const QString numberOfPagesAttribute = QStringLiteral("kMDItemNumberOfPages");
    static inline const QString wordCountAttribute = QStringLiteral("kMDItemWordCount");

    virtual ~Spotlight() = default;

    // The item of the file; none when the index has none. May block: callers run it off the main
    // thread, under a time-out.
    virtual std::optional<QVariantMap> item(const QString& path) const = 0;
};

// Where no search index is at hand: an item for every existing file, holding its download source
// from the extended attributes browsers write (the address, then the referring page). Document
// attributes (title, authors, pages, words) are not known here.
class XattrSpotlight final : public Spotlight {
public:
    std::optional<QVariantMap> item(const QString& path) const override;
};

// One file whose name matched a name query, with the time it was last used when known.
struct FileNameMatch {
    QString path;
    std::optional<QDateTime> lastUsed;

    bool operator==(const FileNameMatch&) const = default;
};

// A name query: files whose names contain the text, ignoring case and diacritics, the text's
// characters taken literally, under the home folder and the folders `moreScopes` lists (asked off
// the main thread, when the query runs).
struct FileNameQuery {
    QString text;
    QString home;
    std::function<QStringList()> moreScopes;
    // When set, it decides instead of the name (asked on the worker for each entry, with its path):
    // the query then looks at what the entries carry, not at their names.
    std::function<bool(const QString& path)> accepts;
};

// A running name query; once stopped it delivers nothing more and ends soon. A delivery is
// posted under the run's lock, so once `stop` has returned none is posted any more: stop a run
// before its context goes.
class FileNameSearchRun {
public:
    void stop()
    {
        const std::lock_guard guard(m_lock);
        m_stopped = true;
    }
    bool isStopped() const
    {
        const std::lock_guard guard(m_lock);
        return m_stopped;
    }
    template <typename Post>
    void unlessStopped(Post&& post) const
    {
        const std::lock_guard guard(m_lock);
        if (!m_stopped)
            post();
    }

private:
    mutable std::mutex m_lock;
    bool m_stopped = false;
};

// Name queries of a desktop search index. Never blocks the caller: the query runs on a worker
// and its batches reach the sink on the thread of `context` (queued); the last carries
// `finished` true. A stopped run delivers nothing more.
class FileNameSearch {
public:
    using Sink = std::function<void(QList<FileNameMatch> batch, bool finished)>;

    virtual ~FileNameSearch() = default;
    virtual std::shared_ptr<FileNameSearchRun> start(FileNameQuery query, QObject* context, Sink sink) = 0;

    // The form names are compared in: decomposed, marks dropped, case folded.
    static QString folded(const QString& text);
};

} // namespace quaymark::platform
