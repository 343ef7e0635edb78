#pragma once

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class NotificationCenter;

// Which shortcut tile's drawer is open, from the drawers' did-show and did-close notifications:
// the application and settings drawers report their drawer shortcuts, the Finder drawer the
// shortcut it was opened from in link mode (else its own), the Trash drawer the Trash shortcut,
// or the Finder tile while it shows the Finder access card. Main thread.
class DrawerShortcutEvents final : public QObject {
    Q_OBJECT
public:
    // The Trash drawer's access card as the events read it when a notification arrives.
    struct TrashCard {
        std::function<bool()> showsFinderPermission;
        std::function<bool()> hasLinkFolder;
    };

    // `notifications` null: the shared centre.
    explicit DrawerShortcutEvents(TrashCard trashCard, NotificationCenter* notifications = nullptr,
                                  QObject* parent = nullptr);
    ~DrawerShortcutEvents() override;

    // The instance start-up installs; none before.
    static DrawerShortcutEvents* shared();
    static void installShared(DrawerShortcutEvents* events);

    // The tile whose drawer is open: set by a show, cleared only by the close of that same tile.
    const std::optional<QUuid>& openToolID() const { return m_openToolID; }

Q_SIGNALS:
    // (tile id, true) when its drawer was shown, (tile id, false) when it closed.
    void toolDrawerEvent(const QUuid& id, bool opened);
    void openToolIDChanged();

private:
    void report(const QUuid& id, bool opened);
    QUuid finderTile() const;
    QUuid trashTile() const;

    TrashCard m_trashCard;
    NotificationCenter* m_notifications;
    std::optional<QUuid> m_openToolID;
};

} // namespace quaymark
