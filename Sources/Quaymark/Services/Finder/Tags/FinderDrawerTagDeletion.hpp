#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace quaymark {

class FinderDrawerTagWriter;
class FinderTaggedFileSearch;

// Takes a deleted tag off files: first the files the drawer had loaded with it, then every file
// the tagged-file walk finds carrying exactly that name (no query language: "a*", quotes,
// backslashes match only themselves). Each file is re-read and written through the one tag writer,
// only when it held the tag, so an edit the user makes meanwhile is kept. A walk answers with a
// bounded number of files, one more than a search shows, so that a walk that found just that many
// ended the tree; while one answers full, another follows, at most maximumRounds.
// The walks and writes run off the main thread; entry points and answers are on it.
class FinderDrawerTagDeletion final : public QObject {
    Q_OBJECT
public:
    // Walks one deletion runs at most.
    static constexpr int maximumRounds = 20;

    FinderDrawerTagDeletion(FinderTaggedFileSearch& search, FinderDrawerTagWriter& writer, QObject* parent = nullptr);
    ~FinderDrawerTagDeletion() override;

    // The program's, over the shared walk and writer.
    static FinderDrawerTagDeletion& shared();

    // `done` hears how many files were rewritten; a cancelled deletion never answers. An empty
    // name does nothing and answers 0.
    void remove(const QString& name, const QList<QUrl>& loaded, std::function<void(int written)> done = {});
    // Stops every running deletion: its walk ends, no further file is written.
    void cancel();
    int runningCount() const { return int(m_running.size()); }

private:
    struct Run;
    void walk(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run);

    FinderTaggedFileSearch& m_search;
    FinderDrawerTagWriter& m_writer;
    QList<std::shared_ptr<Run>> m_running;
};

} // namespace quaymark
