#pragma once

#include "Foundation/PublishedCopy.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Wayland/WaylandDesktop.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"
#include "X11/X11Workspace.hpp"

#include <QHash>
#include <QSet>

#include <memory>

namespace quaymark::platform {

// The running applications of a Wayland session: the X11 (XWayland) ones as the X11 workspace
// knows them, then the native clients' toplevels grouped by app id, each named and drawn by the
// desktop entry its app id names (the same live index). Where the compositor lists toplevels, its
// activated one decides which application is in front. Opening is the X11 workspace's. Native
// applications' icons are found in the desktop's icon theme by the program's own lookup (the
// toolkit's theme is none of the desktop's where no platform theme speaks for it), off the main
// thread; an application shows its icon once it is read.
class WaylandWorkspace final : public Workspace {
    Q_OBJECT
public:
    // icons: the desktop's theme from this process's environment where none is given.
    WaylandWorkspace(std::shared_ptr<WaylandDesktop> desktop, std::shared_ptr<X11Workspace> xwayland,
                     std::shared_ptr<LiveDesktopEntryIndex> entries, std::shared_ptr<const FreedesktopApplicationIcons> icons = nullptr);

    // Any thread: off this object's thread, the applications of the last finished rebuild.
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
    QCoro::Task<std::expected<void, WorkspaceError>> openUrl(QUrl url, QString applicationPath = {}) override;
    QImage icon(const QString& path) const override;

    // The native applications of a snapshot, in the order their first windows appeared (icons aside).
    static QList<RunningApplication> nativeApplications(const WaylandDesktopSnapshot& snapshot, const X11DesktopEntryIndex& entries);

private:
    void rebuild();
    QList<RunningApplication> applicationsHere() const;
    // The toplevels of a native application, or of an X11 one that the compositor lists.
    QList<quint32> toplevelsOf(qint32 pid) const;
    QImage themeIcon(const QString& name) const;
public:
    // The icon theme's names to try, in order, for a native application without a desktop entry:
    // the icon the compositor names (a theme name, never a path), the app id as it is and in lower
    // case, its reverse-domain last component likewise, then the generic application icon.
    static QStringList themeIconNamesFor(const QString& compositorIconName, const QString& appId);
private:

    std::shared_ptr<WaylandDesktop> m_desktop;
    std::shared_ptr<X11Workspace> m_xwayland;
    std::shared_ptr<LiveDesktopEntryIndex> m_entries;
    QList<RunningApplication> m_applications;
    PublishedCopy<QList<RunningApplication>> m_publishedApplications;
    QHash<qint32, QDateTime> m_firstSeen; // native applications' launches: at most one per listed toplevel
    std::shared_ptr<const FreedesktopApplicationIcons> m_icons;
    mutable SerialQueue m_iconReads{QStringLiteral("Wayland icons")};
    mutable QHash<QString, QImage> m_themeIcons; // at most maximumIcons, null for a name the theme lacks
    mutable QSet<QString> m_iconsBeingRead;       // at most maximumIcons
    static constexpr int maximumIcons = 256;
};

} // namespace quaymark::platform
