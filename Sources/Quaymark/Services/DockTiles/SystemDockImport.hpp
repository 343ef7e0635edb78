#pragma once

#include "Services/DockTiles/SystemDockImportPlan.hpp"
#include "Settings/AppSettings.hpp"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class QuaymarkConfigurationStore;

// The first run's dock row: the desktop's pinned applications that are running or were used in
// the last seven days become kept applications, the others with a known use become pinned links
// of the drawer, and the row gets its first saved order. Attempted once per configuration.
// Main thread; the desktop is read on a worker thread.
class SystemDockImport final : public QObject {
    Q_OBJECT
public:
    static inline const QString importedKey = QStringLiteral("Quaymark.systemDockImported.v1");
    // The built-in shortcuts the first order places.
    static inline const QUuid applicationDrawerShortcutID{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02")};
    static inline const QUuid finderDrawerShortcutID{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F01")};
    static inline const QUuid settingsDrawerShortcutID{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F00")};

    // What the import reads and changes: the dock row's saved order and the central state's kept
    // applications, shortcuts and pinned links.
    struct Target {
        std::function<QStringList()> savedOrder;
        std::function<void(const QStringList&)> setSavedOrder;
        std::function<QList<KeptDockApp>()> keptApps;
        // Saves the list, then rebuilds the running applications so that the kept ones show.
        std::function<void(const QList<KeptDockApp>&)> setKeptApps;
        std::function<AppSettings()> settings;
        std::function<void(const AppSettings&)> setSettings;
        std::function<QSet<QUuid>()> uncommonShortcutIDs;
        std::function<void(const QSet<QUuid>&)> setUncommonShortcutIDs;
        // The identifiers of the running applications that run.
        std::function<QSet<QString>()> runningIDs;
    };
    // Reads the desktop's pinned applications; runs on a worker thread. None: nothing is imported.
    using Reader = std::function<std::optional<SystemDockImportPlan>(const QSet<QString>& runningIDs)>;

    SystemDockImport(QuaymarkConfigurationStore& configuration, Target target, Reader reader, QObject* parent = nullptr);

    // Returns at once; a read it starts finishes later (finished()).
    void importSystemDockIfNeeded();

    // The first saved order: Finder, the drawer shortcut, web shortcuts, the Finder and settings
    // drawer shortcuts, the other shortcuts, then the kept applications.
    static QStringList firstRunOrder(const AppSettings& settings, const QSet<QUuid>& uncommonShortcutIDs,
                                     const QList<KeptDockApp>& keptApps);

Q_SIGNALS:
    // A read ended; applied is false when it read nothing or the user changed the row meanwhile.
    void finished(bool applied);

private:
    bool isEmptyState() const;
    bool apply(const SystemDockImportPlan& plan);

    QuaymarkConfigurationStore& m_configuration;
    Target m_target;
    Reader m_reader;
};

} // namespace quaymark
