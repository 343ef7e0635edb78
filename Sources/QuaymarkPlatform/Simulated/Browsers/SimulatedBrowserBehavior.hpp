#pragma once

#include "Platform/Workspace/KeyEvents.hpp"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

class SimulatedDesktop;

// How one simulated browser's user interface answers, where browsers differ.
struct SimulatedBrowserTraits {
    bool ignoresTabPress = false;          // "AXPress" on a tab button does nothing
    bool ignoresTabValue = false;          // setting a tab button's "AXValue" is taken and does nothing
    bool tabButtonsHaveCloseButtons = true;
    bool ignoresTabCloseButtons = false;   // a tab's close button takes the press and the tab stays
    bool tabButtonsExposeURL = false;      // tab buttons answer "AXURL" with their page's address
    bool hidesTabSelection = false;        // no tab button reads as selected
    bool operator==(const SimulatedBrowserTraits&) const = default;
};

// The keyboard and the tab menu commands of the simulated browsers, as a user would see them:
// command-T opens a tab (and focuses the address field), command-W closes the selected tab (the
// last one takes its window along), command-R reloads it (its page shows as loading), command-[ and
// command-] go back and forward in the selected tab's history, command-shift-T reopens the last
// closed tab, command-L focuses the address field, typed text fills it,
// Return loads it into the selected tab, command-shift-N (command-shift-P in Firefox) opens a
// private window, control-shift-fn-Down (-Up) moves the selected tab one place right (left).
// "New Tab to Right" and "Duplicate Tab" (and their Chinese forms) in a browser's
// menu bar act on the selected tab of its front window. Keys reach the process they are posted to
// and act on that process's front window, whatever application is frontmost.
class SimulatedBrowserBehavior final : public QObject {
    Q_OBJECT
public:
    static inline const QString newTabTitle = QStringLiteral("New Tab");
    static inline const QString newTabURL = QStringLiteral("about:blank");
    static inline const QString firefoxBundleIdentifier = QStringLiteral("org.mozilla.firefox");

    explicit SimulatedBrowserBehavior(SimulatedDesktop& desktop);

    void setTraits(qint32 pid, SimulatedBrowserTraits traits);
    SimulatedBrowserTraits traits(qint32 pid) const;

    // A key event reaching a process; false when the process is no browser or its front window
    // is not a browser window (the event then gets the desktop's default handling).
    bool handleKey(qint32 pid, const KeyEvent& event);

    // The browser's address field with the keyboard focus, and what was typed into it.
    struct AddressField {
        quint32 window = 0;
        QString text;
        bool operator==(const AddressField&) const = default;
    };
    std::optional<AddressField> addressField(qint32 pid) const;

    // A pressed menu-bar item that names a tab command ("Close Tab", "Back", "Forward", "Reopen
    // Closed Tab") does what its key does; false for any other item or a process that is no browser.
    bool performMenuItem(qint32 pid, const QStringList& titlePath);

    // Forgets every browser's traits and address field (the desktop was replaced).
    void reset();

private:
    void menuItemPressed(qint32 pid, const QStringList& titlePath);
    void loadAddress(qint32 pid, const AddressField& field);
    std::optional<quint32> openPrivateWindow(qint32 pid, quint32 besideWindow);

    SimulatedDesktop& m_desktop;
    QHash<qint32, SimulatedBrowserTraits> m_traits;
    QHash<qint32, AddressField> m_addressFields;
};

} // namespace quaymark::platform
