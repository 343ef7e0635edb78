#pragma once

#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkStandardWindowSlot.hpp"
#include "Views/Shortcuts/ShortcutEditorWindow.hpp"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

namespace quaymark {

// Owns the one shortcut editor window: a frameless 550 x 402 window above the panel, centred on
// the screen the user works on. Opening it again replaces its form (the earlier draft is dropped).
// While it is open it is registered as "shortcutEditor" with the window-interaction coordinator,
// so the panel and its drawers stay as they are. Choosers are window-modal over it, one at a time.
// Main thread.
class ShortcutEditorWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{550, 402};
    static constexpr const char* kWindowID = "shortcutEditor";

    struct Environment {
        QPointer<AppState> state;
        const ShortcutIconStore* icons = nullptr;
        ShortcutEditorNaming naming = ShortcutEditorNaming::system();
        QuaymarkWindowInteractionCoordinator* coordinator = &QuaymarkWindowInteractionCoordinator::shared();
        // Brings the program forward, ignoring other programs.
        std::function<void()> activate;
        // The main panel's screen: where it was last shown, else the screen meeting its resting frame.
        std::function<std::optional<QuaymarkDisplay>()> panelScreen;
        std::function<void(const QUrl&)> openURL;
        // A shortcut deleted in the editor, after it left the stored list.
        std::function<void(const ShortcutItem&)> removed;
    };

    explicit ShortcutEditorWindowService(Environment environment, QObject* parent = nullptr);
    ~ShortcutEditorWindowService() override;

    // The program's instance (set by the start-up); none before.
    static ShortcutEditorWindowService* shared();
    static void setShared(ShortcutEditorWindowService* service);

    void open(const ShortcutEditorSession& session);
    // A blank shortcut, for the main panel or (isUncommon) for "More Links".
    void openNew(bool isUncommon = false);
    // The stored shortcut with that id, placed as it is; nothing when there is none.
    void openEditor(const QUuid& shortcutID);
    void close();

    // Shows the dialog window-modal over the editor and hands the one chosen path to onSelection
    // on a later turn, only while the same editor is still open and shown. Dropped (and deleted)
    // without an editor or while another chooser is up.
    void presentOpenPanel(QFileDialog* dialog, std::function<void(const QString& path)> onSelection);

    QWidget* window() const { return m_slot.window(); }
    ShortcutEditorWindow* content() const { return m_content; }
    QFileDialog* openPanel() const { return m_openPanel; }

    // The recent event's screen (0.8 s), the panel's, then the interaction screen.
    std::optional<QuaymarkDisplay> targetScreen() const;

private:
    void closedElsewhere();
    void unregister();

    Environment m_environment;
    QuaymarkStandardWindowSlot m_slot;
    QPointer<ShortcutEditorWindow> m_content;
    QPointer<QFileDialog> m_openPanel;
};

} // namespace quaymark
