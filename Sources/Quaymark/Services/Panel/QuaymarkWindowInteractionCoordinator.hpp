#pragma once

#include <QSet>
#include <QString>

namespace quaymark {

// The program's own windows that are open for interaction (the shortcut editor registers
// "shortcutEditor"). While any is registered the edge monitor neither opens nor closes anything;
// after the last one closed it waits for the pointer to come back over one of the program's
// windows. Main thread.
class QuaymarkWindowInteractionCoordinator final {
public:
    // The one the program's windows and the edge monitor share, created on first use.
    static QuaymarkWindowInteractionCoordinator& shared();

    // A window opened: supervision pauses and no longer waits for a return.
    void addWindow(const QString& windowID);
    // A window closed; the removal that empties the set makes supervision wait for the pointer to
    // come back over the program. An identifier that is not registered changes nothing.
    void removeWindow(const QString& windowID);
    bool hasActiveWindows() const { return !activeWindowIDs.isEmpty(); }

    QSet<QString> activeWindowIDs;
    bool waitsForQuaymarkSurfaceReturn = false;
};

} // namespace quaymark
