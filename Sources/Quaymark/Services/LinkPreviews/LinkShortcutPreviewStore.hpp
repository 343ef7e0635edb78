#pragma once

#include "Models/LinkPreviews/LinkPreviewContent.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class LinkShortcutPreview;
class PermissionFlowCoordinator;
class SerialQueue;
struct QuaymarkWindowPresentationContext;

// What each link shortcut's preview shows, by shortcut id: the handler application of a link,
// the file, a folder's newest items, or why nothing can be shown. A folder is listed off the main
// thread; its answer is stored when it arrives. Main thread.
class LinkShortcutPreviewStore final : public QObject {
    Q_OBJECT
public:
    // Items a folder preview shows at most; shortcuts whose content is kept at most.
    static constexpr int maximumItems = 6;
    static constexpr int maximumEntries = 512;
    // Entries of one folder read at most.
    static constexpr qsizetype maximumListedEntries = 50000;

    struct Environment {
        LinkShortcutPreview* handlers = nullptr;
        // None: in force.
        std::function<ScreenRecordingEffectiveState()> screenRecording;
        // None: not in force.
        std::function<FullDiskAccessEffectiveState()> fullDiskAccess;
        // The user's home folder, under which the protected locations lie.
        QString home;
        // The drawer re-fits its frame (the card count may have changed).
        std::function<void()> requestFrameReconcile;
        QPointer<PermissionFlowCoordinator> permissionFlow;
        std::function<QuaymarkWindowPresentationContext()> presentationContext;
        // Guides the user to Screen Recording for a feature and runs the function once granted;
        // none: the request does nothing.
        std::function<void(const QString& featureName, std::function<void()> onGranted)> requestScreenRecording;
    };

    explicit LinkShortcutPreviewStore(Environment environment, QObject* parent = nullptr);
    ~LinkShortcutPreviewStore() override;

    // The instance the program installed; none until then.
    static LinkShortcutPreviewStore* shared();
    static void installShared(LinkShortcutPreviewStore* store);

    std::optional<LinkPreviewContent> content(const QUuid& shortcutID) const;
    const QHash<QUuid, LinkPreviewContent>& contents() const { return m_contents; }
    int cardCount(const QUuid& shortcutID) const;
    LinkShortcutPreview* handlers() const { return m_environment.handlers; }
    ScreenRecordingEffectiveState screenRecordingState() const;

    // Works out the shortcut's content: at once, or once its handler or folder has been read.
    void load(const ShortcutItem& shortcut);
    void requestPermission(const ShortcutItem& shortcut);
    void requestScreenRecording(const ShortcutItem& shortcut);

    // A local target's content (blocking: off the main thread): missing when it does not exist,
    // the file for a file or package, else the folder's newest visible items (modification date,
    // newest first, equal dates in listing order, undated last), empty without any, or
    // needsPermission when the folder cannot be listed.
    static LinkPreviewContent readContent(const QString& path);
    // False for the protected locations (Desktop, Documents, Downloads, the cloud folders of the
    // home, "/Volumes") and what lies inside them, unless Full Disk Access is in force.
    static bool canRead(const QString& path, const QString& home, bool fullDiskAccessEffective);

    // Blocks until every folder read queued so far has run; for tests and benchmarks.
    void waitForReads();

Q_SIGNALS:
    void contentsChanged(const QUuid& shortcutID);

private:
    void set(const LinkPreviewContent& content, const QUuid& shortcutID);

    Environment m_environment;
    std::unique_ptr<SerialQueue> m_queue;
    QHash<QUuid, LinkPreviewContent> m_contents;
    QList<QUuid> m_order;
};

} // namespace quaymark
