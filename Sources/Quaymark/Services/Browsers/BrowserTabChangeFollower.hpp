#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace quaymark {

namespace platform {
class Accessibility;
class AccessibilityObserver;
class FileEvents;
} // namespace platform

// Tells when a running browser's tabs may have changed, from the browser's own signs: its
// accessibility tree's events (children added or removed, names, selection, pages loaded)
// where the process is on the accessibility bus, and writes in its session files' folders. Main
// thread; its signals come on it too.
class BrowserTabChangeFollower final : public QObject {
    Q_OBJECT
public:
    BrowserTabChangeFollower(std::shared_ptr<platform::Accessibility> accessibility,
                             std::shared_ptr<platform::FileEvents> fileEvents, QObject* parent = nullptr);
    ~BrowserTabChangeFollower() override;

    // Follows the process's tree, where it can be observed, and the folders given: a process
    // followed already gains what it lacked (new folders; its tree, which it gains on its own
    // when the process joins the bus).
    void follow(qint32 pid, const QStringList& sessionFolders);
    // Stops following every process but these.
    void keepOnly(const QSet<qint32>& pids);
    // Whether any sign of the process's tab changes is followed.
    bool follows(qint32 pid) const;

Q_SIGNALS:
    // The process's tree told of a change.
    void changed(qint32 pid);
    // The process's tree came onto the bus while the process was followed (reads before found
    // none, or another); its events are followed from now on.
    void treeJoined(qint32 pid);
    // An element of the process's tree was given a new name, which the tree's event carried
    // (element: its identity); sent for such a change instead of changed.
    void renamed(qint32 pid, const QString& element, const QString& name);
    // A session file in one of the process's session folders was written or renamed in (its
    // copies, backups and removal tell nothing), at most one queued until it is sent: the browser
    // rewrites its session at rest too, so this tells of a tab change only where the file's tabs differ.
    void sessionWritten(qint32 pid);

private:
    struct Followed;

    // Observes the process's tree where it has none observed yet and the bus knows it.
    void observeTree(qint32 pid, Followed& followed);
    void onApplicationJoined(qint32 pid);

    std::shared_ptr<platform::Accessibility> m_accessibility;
    std::shared_ptr<platform::FileEvents> m_fileEvents;
    QHash<qint32, std::shared_ptr<Followed>> m_followed;
};

} // namespace quaymark
