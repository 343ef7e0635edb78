#pragma once

#include "Stores/Notes/NotionSidebarStore.hpp"

#include <QObject>

#include <memory>

namespace quaymark {

namespace platform {
struct Platform;
}

class NotionSidebarImageCache;
class PermissionFlowCoordinator;
class QuaymarkConfigurationStore;
class QuaymarkFolders;
class Scheduler;

// The notes lists under the Notion and Obsidian rows: the store registry (its roots under the
// user's configuration folder, or the demo home's on the simulated desktop), the note icon cache
// behind the network switch, and the permission flow the sections ask for Full Disk Access.
// A child of the delegate. A kind's list shows once its reader factory is registered.
class NotesWiring final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        const platform::Platform* platform = nullptr;
        const QuaymarkFolders* folders = nullptr;
        Scheduler* scheduler = nullptr;
        const QuaymarkConfigurationStore* configuration = nullptr;
        PermissionFlowCoordinator* permissionFlow = nullptr;
    };

    static NotesWiring* install(QObject* delegate, const Inputs& inputs);
    static NotesWiring* of(const QObject* delegate);
    ~NotesWiring() override;

    // Makes the kind's notes list live (true: Obsidian); the factory is handed the kind's root.
    void registerReaderFactory(bool obsidian, NotionSidebarStoreRegistry::ReaderFactory factory);
    NotionSidebarStoreRegistry& registry() { return *m_registry; }
    // Where the readers' data is: the user's home, or the demo home on the simulated desktop.
    const QString& home() const { return m_home; }

private:
    NotesWiring(QObject* delegate, const Inputs& inputs);

    QString m_home;
    NotionSidebarStoreRegistry* m_registry = nullptr;
    std::unique_ptr<NotionSidebarImageCache> m_icons;
};

} // namespace quaymark
