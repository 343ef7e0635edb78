#include "Services/Shortcuts/DrawerShortcutEvents.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QPointer>

namespace quaymark {

namespace {

QPointer<DrawerShortcutEvents>& sharedDrawerShortcutEvents()
{
    static QPointer<DrawerShortcutEvents> events;
    return events;
}

} // namespace

DrawerShortcutEvents::DrawerShortcutEvents(TrashCard trashCard, NotificationCenter* notifications, QObject* parent)
    : QObject(parent), m_trashCard(std::move(trashCard)),
      m_notifications(notifications ? notifications : &NotificationCenter::shared())
{
    struct Source {
        QString didShow;
        QString didClose;
        std::function<QUuid()> tile;
    };
    const QUuid application = drawerShortcutID(DrawerShortcutKind::application);
    const QUuid settings = drawerShortcutID(DrawerShortcutKind::settings);
    const Source sources[] = {
        {ApplicationDrawerController::didShowNotification, ApplicationDrawerController::didCloseNotification,
         [application] { return application; }},
        {SettingsDrawerController::didShowNotification, SettingsDrawerController::didCloseNotification,
         [settings] { return settings; }},
        {FinderDrawerController::didShowNotification, FinderDrawerController::didCloseNotification,
         [this] { return finderTile(); }},
        {TrashDrawerController::didShowNotification, TrashDrawerController::didCloseNotification,
         [this] { return trashTile(); }},
    };
    // The tile is read when the notification arrives, so it follows the drawer's mode then.
    for (const Source& source : sources) {
        m_notifications->observe(source.didShow, this, [this, tile = source.tile](const Notification&) { report(tile(), true); });
        m_notifications->observe(source.didClose, this, [this, tile = source.tile](const Notification&) { report(tile(), false); });
    }
}

DrawerShortcutEvents::~DrawerShortcutEvents()
{
    m_notifications->removeObservers(this);
    if (sharedDrawerShortcutEvents() == this)
        sharedDrawerShortcutEvents() = nullptr;
}

DrawerShortcutEvents* DrawerShortcutEvents::shared()
{
    return sharedDrawerShortcutEvents();
}

void DrawerShortcutEvents::installShared(DrawerShortcutEvents* events)
{
    sharedDrawerShortcutEvents() = events;
}

QUuid DrawerShortcutEvents::finderTile() const
{
    return FinderDrawerLinkMode::shortcutID.value_or(drawerShortcutID(DrawerShortcutKind::finder));
}

QUuid DrawerShortcutEvents::trashTile() const
{
    if (m_trashCard.showsFinderPermission && m_trashCard.showsFinderPermission()) {
        const bool linked = m_trashCard.hasLinkFolder && m_trashCard.hasLinkFolder();
        return linked ? finderTile() : drawerShortcutID(DrawerShortcutKind::finder);
    }
    return TrashShortcut::id;
}

void DrawerShortcutEvents::report(const QUuid& id, bool opened)
{
    Q_EMIT toolDrawerEvent(id, opened);
    if (opened) {
        if (m_openToolID == id)
            return;
        m_openToolID = id;
    } else {
        // A later drawer's show is not undone by an earlier drawer's close.
        if (m_openToolID != id)
            return;
        m_openToolID.reset();
    }
    Q_EMIT openToolIDChanged();
}

} // namespace quaymark
