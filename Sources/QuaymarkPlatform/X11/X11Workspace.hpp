#pragma once

#include "Foundation/PublishedCopy.hpp"
#include "Platform/Accessibility/AppBindings.hpp"
#include "Platform/Workspace/ProcessRecords.hpp"
#include "Platform/Workspace/StatusNotifierProcess.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QHash>

#include <xcb/xcb.h>

#include <memory>

namespace quaymark::platform {

// The running applications of an X11 desktop: the processes that own managed windows, each named
// by its desktop entry (an unmatched one by its window class), and, as accessories, those that
// show only a tray item. The desktop entries are followed live: a change renames and identifies
// the applications again. A process's launch date is its start in the kernel's process table
// (the moment it was first seen where the table has none).
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    // Without a connection: no windows, and so no running applications; opening and icons work.
    X11Workspace(std::shared_ptr<X11DesktopConnection> connection, std::shared_ptr<LiveDesktopEntryIndex> entries,
                 std::shared_ptr<const ProcessRecords> processes = nullptr);
    ~X11Workspace() override;

    QList<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> application(qint32 pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    bool activate(qint32 pid, ActivationOption options = ActivationOption::AllWindows) override;
    bool hide(qint32 pid) override;
    bool unhide(qint32 pid) override;
    bool terminate(qint32 pid) override;
    bool forceTerminate(qint32 pid) override;
    std::optional<QString> applicationPath(const QString& bundleIdentifier) const override;
    QCoro::Task<std::expected<RunningApplication, WorkspaceError>> openApplication(QString bundlePath,
                                                                                   OpenConfiguration configuration) override;
    // A file without an application named opens in its type's default; where its type has none it
    // is given to no other program (the desktop's opener would hand it to a web browser): the error
    // says so. Folders without a default and every other address go to the desktop's opener.
    QCoro::Task<std::expected<void, WorkspaceError>> openUrl(QUrl url, QString applicationPath = {}) override;
    QImage icon(const QString& path) const override;
    // The associations that name a file's default application; without them files go to the opener.
    void useAppBindings(std::shared_ptr<const AppBindings> bindings);

    // The applications of a snapshot, in the order their first windows were mapped. This program
    // (ownPid) is an accessory, as an agent without a Dock tile: it does not list itself.
    // A process with a tray item and no window follows them as an accessory, named by the desktop
    // entry of its program file (by the file without one).
    static QList<RunningApplication> applications(const X11DesktopSnapshot& snapshot, const X11DesktopEntryIndex& entries,
                                                  qint32 ownPid, const QList<StatusNotifierProcess>& trayProcesses = {});
    // The processes with a tray item now; the applications are rebuilt and their launches and
    // ends announced.
    void setTrayProcesses(QList<StatusNotifierProcess> processes);
    // The windows that make an application: those a task bar lists.
    static bool isApplicationWindow(const X11ClientWindow& window);
    // The windows looked at to make the applications since the start: a whole rebuild looks at
    // every listed window, a change that only maps, unmaps or minimises windows at those.
    quint64 windowsLookedAt() const { return m_windowsLookedAt; }

private:
    // Rebuilds the applications when the change touches what makes them: windows that came or
    // went, the mapping order, a window's owner, kind or state. A new active window alone changes
    // only which one is active.
    void snapshotChanged(const X11DesktopChange& change, const X11DesktopSnapshot& current);
    QList<quint32> windowsOf(qint32 pid) const; // bottom to top
    // The top application window of each of these processes, in one pass over the windows.
    QHash<qint32, quint32> topWindowsOf(const QList<qint32>& pids) const;
    // A window's icon, read once while it is listed and its icon stays.
    QImage windowIcon(quint32 window);
    // A window's _NET_WM_ICON or WM_HINTS changed: its icon is read again, at once where an
    // application without an icon asks it for one.
    void iconChanged(const xcb_generic_event_t& event);
    void rebuild();
    // Follows a change that only lists a few windows anew at the end of the mapping order,
    // unlists a few, or minimises or restores some, at those windows; false (nothing changed)
    // when it does more, or touches a window that names an application or could give an
    // application without an icon another top window.
    bool followWindows(const X11DesktopChange& change, const X11DesktopSnapshot& current);
    // What the walk of a rebuild learnt of each application's windows, to follow changes with.
    void noteWindows(const X11DesktopSnapshot& snapshot);
    void announceChanges(const QList<RunningApplication>& previous);
    // Hands the applications as they are now to the other threads.
    void publishApplications();
    // The live lists on this object's thread; on any other those of the last finished change.
    QList<RunningApplication> applicationsHere() const;
    X11DesktopSnapshot snapshotHere() const;
    // The icon theme's picture for a desktop entry's Icon, looked up once per name.
    QImage themeIcon(const QString& name) const;
    QDateTime launchDateOf(qint32 pid) const;

    std::shared_ptr<X11DesktopConnection> m_connection;
    std::shared_ptr<LiveDesktopEntryIndex> m_entries;
    std::shared_ptr<const ProcessRecords> m_processes;
    std::shared_ptr<const AppBindings> m_bindings;
    QList<RunningApplication> m_applications;
    PublishedCopy<QList<RunningApplication>> m_publishedApplications;
    // Of each application with windows: its application windows of the mapping order, those
    // minimised and the first, which names it. Kept only while the snapshot and the mapping order
    // list each window once (m_windowsFollowed).
    struct ApplicationWindows {
        int all = 0;
        int minimized = 0;
        quint32 first = 0;
    };
    QHash<qint32, ApplicationWindows> m_applicationWindows;
    QList<quint32> m_mappingOrder; // as the applications were last made
    bool m_windowsFollowed = false;
    static constexpr qsizetype followedWindows = 16; // windows listed or unlisted in one change, at most
    quint64 m_windowsLookedAt = 0;
    // Of each application without an icon: the window its icon was last asked of.
    QHash<qint32, quint32> m_iconWindows;
    // The icons read of listed windows, by window: at most maximumWindows.
    QHash<quint32, QImage> m_windowIcons;
    quint32 m_iconAtom = 0;
    int m_iconHandler = 0; // of the shared connection's events
    bool m_iconRebuildQueued = false;
    QList<StatusNotifierProcess> m_trayProcesses;
    mutable QHash<QString, QImage> m_icons; // at most maximumIcons
    mutable QHash<QString, QImage> m_themeIcons; // at most maximumIcons
    // The icon each desktop entry's running application showed (its window's where the theme has
    // none of the entry's name): what the entry shows once the application quit. At most maximumIcons.
    QHash<QString, QImage> m_shownEntryIcons;
    static constexpr int maximumIcons = 256;
};

} // namespace quaymark::platform
