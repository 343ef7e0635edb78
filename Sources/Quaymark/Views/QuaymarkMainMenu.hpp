#pragma once

#include "Platform/Workspace/Display.hpp"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace quaymark {

class AppState;
class PanelController;

// The program's one menu, in two variants: the status item's (with "Show Quaymark") and the
// panel's context menu on empty panel space (with "New Shortcut" and, beside the edge, pinning
// and the display lock; it holds the panel up while open). Every item's action runs here. Each
// menu is built anew and shows the state of the moment it was built. Main thread only.
class QuaymarkMainMenu final : public QObject {
    Q_OBJECT
public:
    // Commands of windows built elsewhere; an item whose command is not installed is disabled.
    struct Commands {
        std::function<void()> newShortcut;
        // The settings window on the screen the user works on, its page left as it was.
        std::function<void(std::optional<platform::Display> screen)> openSettings;
        // The Finder drawer beside the panel, on the home folder.
        std::function<void()> showFiles;
        // Opens the application drawer beside the panel (no trackpad pinch on this desktop).
        std::function<void()> showApps;
    };

    // What the commands act on; missing parts make their items do nothing.
    struct Environment {
        QPointer<AppState> state;
        QPointer<PanelController> panel;
        Commands commands;
        // The web site item's address: Quaymark has no web site, so the help page installed with
        // it; the item is left out when nothing is behind it.
        QUrl help = defaultHelp();
        // Opening an address and the beep; the desktop's by default.
        std::function<bool(const QUrl&)> openURL;
        std::function<void()> beep;
        std::function<void()> restart; // AppRelauncher::restart by default
        std::function<void()> quit;    // the application's normal quit by default
    };

    static QUrl defaultHelp();
    // The on-mark of an option: "✓" with no modifier keys.
    static constexpr char32_t checkMark = U'\u2713';

    static QuaymarkMainMenu& shared();
    void configure(Environment environment);
    const Environment& environment() const { return m_environment; }

    // A new menu, owned by the caller.
    QMenu* make(bool forPanel);

    // The item actions.
    void newShortcut();
    void showFiles();
    void showApps();
    void toggleScreenLock();
    void togglePinned();
    void showPanel();
    void openSettings();
    void openWebsite();
    void restartQuaymark();
    void quitQuaymark();

    // The panel variant's open and close: the panel is held up while it is open.
    void menuWillOpen();
    void menuDidClose();

private:
    QuaymarkMainMenu() = default;
    QAction* addItem(QMenu* menu, const QString& name, const QString& title, const QString& symbol,
                     void (QuaymarkMainMenu::*action)());

    Environment m_environment;
};

} // namespace quaymark
