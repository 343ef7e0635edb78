#pragma once

#include "Platform/Platform.hpp"

#include <QIcon>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quaymark {

class AppState;
class Clock;
class FullDiskAccessSnapshotStore;
class LinkShortcutPreview;
class LinkShortcutPreviewStore;
class OpenItemsService;
class WebDefaultBrowser;
class PanelController;
class WindowPreviewDrawerController;
struct AppSettings;

// The services behind the shortcuts' open marks and link previews: which files and folders are
// open, the link handlers and the link preview store; made at start-up and installed as the shared
// instances.
class ShortcutPreviewServices final : public QObject {
    Q_OBJECT
public:
    // Its name as the start-up's child.
    static inline const QString objectNameInDelegate = QStringLiteral("shortcutPreviewServices");

    struct Inputs {
        platform::Platform platform;
        const Clock* clock = nullptr;
        AppState* state = nullptr;
        FullDiskAccessSnapshotStore* fullDiskAccess = nullptr;
        // The user's home folder (the protected locations lie under it).
        QString home;
        // The desktop's own processes are read for open documents (not on the simulated desktop,
        // whose applications have no processes).
        bool readsProcessFiles = true;
    };

    explicit ShortcutPreviewServices(Inputs inputs, QObject* parent = nullptr);
    ~ShortcutPreviewServices() override;

    OpenItemsService& openItems() const { return *m_openItems; }
    // The browser web addresses open in, read again each time a web shortcut's preview opens.
    WebDefaultBrowser& defaultBrowser() const { return *m_defaultBrowser; }

    // Whether any shortcut points at a local path (application shortcuts included).
    static bool hasFileShortcuts(const AppSettings& settings);

    // The window-preview drawer: its link entries' card count, the store's reconciliation, and a
    // load of the shortcut each time the drawer is placed on a link entry.
    void installInDrawer(WindowPreviewDrawerController& drawer, PanelController* panel);
    // The drawer view's maker of a link entry's section.
    std::function<QWidget*(const QUuid&, const std::optional<QIcon>&, QWidget*)>
    linkContent(WindowPreviewDrawerController& drawer, PanelController* panel) const;

private:
    Inputs m_inputs;
    std::unique_ptr<OpenItemsService> m_openItems;
    std::unique_ptr<LinkShortcutPreview> m_linkHandlers;
    std::unique_ptr<LinkShortcutPreviewStore> m_linkPreviews;
    std::unique_ptr<WebDefaultBrowser> m_defaultBrowser;
};

} // namespace quaymark
