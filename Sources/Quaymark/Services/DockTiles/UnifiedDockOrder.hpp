#pragma once

#include "Models/DockTiles/DockOrderInputs.hpp"
#include "Services/DockTiles/DockOrderDragSession.hpp"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class QuaymarkConfigurationStore;
class Scheduler;

// The one order of the dock row: pinned shortcuts, kept applications, temporary (running, neither
// kept nor linked) applications and the Trash, each named by a tile key. It merges the saved order
// (configuration preference "Quaymark.unifiedDockOrder.v1") with the tiles that exist now. One
// instance, made at start-up and handed to its users. Main thread only.
//
// Application paths are compared after standardising ("." and ".." resolved, trailing slashes
// removed) with their letter case kept: Linux file systems tell "/a/App" from "/a/app".
class UnifiedDockOrder final : public QObject {
    Q_OBJECT
public:
    // What a pinned application's stored path tells: its bundle identifier (on Linux the desktop
    // file id) and its icon.
    struct AppInfo {
        std::optional<QString> bundleIdentifier;
        std::optional<QIcon> icon;
    };
    using AppInfoReader = std::function<AppInfo(const QString& path)>;

    struct Environment {
        QuaymarkConfigurationStore* configuration = nullptr;
        Scheduler* scheduler = nullptr;
        // Panel animations on and reduce motion off, read at each use; empty: no motion.
        std::function<bool()> motionAllowed;
        // Fills the path cache on a miss; empty: no identifier, no icon.
        AppInfoReader appInfo;
    };

    // Pinned application paths whose info is kept; past it the cache starts anew.
    static constexpr qsizetype kMaximumCachedAppInfos = 256;

    explicit UnifiedDockOrder(Environment environment, QObject* parent = nullptr);
    ~UnifiedDockOrder() override;

    static QString shortcutKey(const QUuid& id);
    static QString appKey(const QString& appID);
    static const QString& trashKey();
    // The path text shortcuts and applications are matched by (letter case kept).
    static QString normalizedAppPath(const QString& path);

    // The saved order of tile keys.
    const QStringList& saved() const { return m_saved; }
    // Replaces the saved order and writes it to the configuration.
    void setSaved(QStringList keys);

    QStringList currentKeys(const DockOrderInputs& state) const;
    // Not-running application tiles for application shortcuts whose application does not run.
    QList<RunningAppInfo> pinnedAppTiles(const DockOrderInputs& state);
    static QHash<QString, QUuid> appShortcutIDsByPath(const DockOrderInputs& state);
    static std::optional<QUuid> linkedShortcutID(const RunningAppInfo& app, const QHash<QString, QUuid>& shortcutIDsByPath);
    static QString tileKey(const RunningAppInfo& app, const QHash<QString, QUuid>& shortcutIDsByPath);
    // Running, not kept, not linked applications: without launch date first, then by launch date,
    // ties by id.
    static QList<RunningAppInfo> temporaryApps(const DockOrderInputs& state, const QHash<QString, QUuid>& shortcutIDsByPath);
    // The keys of `natural` that `saved` knows, in saved order, then the others in natural order.
    static QStringList resolve(const QStringList& saved, const QStringList& natural);
    // Keys that are movable pinned tiles: not `excluding`, not temporary, not the Trash.
    int fixedCount(const QStringList& keys, const std::optional<QString>& excluding) const;

    qsizetype cachedAppInfoCount() const { return m_appInfoByPath.size(); }

    DockOrderDragSession& session() { return m_session; }
    const DockOrderDragSession& session() const { return m_session; }

    bool motionAllowed() const { return m_environment.motionAllowed && m_environment.motionAllowed(); }
    Scheduler* scheduler() const { return m_environment.scheduler; }

Q_SIGNALS:
    void savedChanged();

private:
    friend class DockOrderDragSession;
    const AppInfo& cachedAppInfo(const QString& path);

    Environment m_environment;
    QStringList m_saved;
    QHash<QString, AppInfo> m_appInfoByPath; // raw shortcut value -> info
    DockOrderDragSession m_session;
};

} // namespace quaymark
