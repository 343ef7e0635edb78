#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace quaymark {

class FinderDrawerController;
class FinderDrawerView;
class NotificationCenter;

// What the drawer's view does as its drawer is about to show, has shown and has closed: the
// restore or the root folders before it shows, the refresh once shown, and, while it is on
// screen, a watch on every folder it shows so a change on disk lists that folder again. It also
// gives the view's refresh the controller's volumes, access state and sizes. Main thread only.
class FinderDrawerShowCoordinator final : public QObject {
    Q_OBJECT
public:
    // Folders watched at most (the first shown ones).
    static constexpr qsizetype kMaximumWatchedFolders = 32;
    // Changes of one folder within this time give one listing.
    static constexpr Duration kChangeSettleDelay = Duration(250);

    FinderDrawerShowCoordinator(FinderDrawerView& view, FinderDrawerController* controller,
                                NotificationCenter& notifications, QObject* parent = nullptr);
    ~FinderDrawerShowCoordinator() override;

    void handleWillShow();
    void handleDidShow();
    void handleDidClose();
    // The folders watched now, in the order shown.
    QStringList watchedPaths() const;

private:
    void syncWatches();
    void folderChanged(const QString& path);
    // Hands the focused layout's height to the drawer whenever what the view lists changes it.
    void followFocusedLayoutHeight();

    FinderDrawerView& m_view;
    QPointer<FinderDrawerController> m_controller;
    NotificationCenter& m_notifications;
    QObject m_observerContext;
    bool m_isShown = false;
    QStringList m_watchedOrder;
    std::map<QString, std::unique_ptr<platform::FileEvents::Watch>> m_watches;
    std::map<QString, quint64> m_pendingChanges;
    bool m_hasFocusedLayoutHeight = false; // whether one was looked at yet
    std::optional<double> m_focusedLayoutHeight;
};

} // namespace quaymark
