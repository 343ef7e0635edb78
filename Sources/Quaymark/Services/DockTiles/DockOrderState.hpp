#pragma once

#include "Models/DockTiles/DockOrderInputs.hpp"

#include <QObject>
#include <QString>

namespace quaymark {

// The central state as the dock order reads and changes it. The order holds it weakly (a
// QPointer), so a state that went away mid-drag is noticed. Main thread only.
class DockOrderState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DockOrderInputs dockOrderInputs() const = 0;
    // Adds the application to (or takes it out of) the kept-in-Dock list.
    virtual void setKeptInDock(bool kept, const RunningAppInfo& app) = 0;
    // Whether the application at the standardised path has a shortcut and that shortcut is a
    // drawer link. A query: it changes no setting.
    virtual bool shortcutSelection(const QString& appPath) const = 0;
    // With `isUncommon` true, removes the drawer link of the application at the path.
    virtual void toggleShortcut(const QString& title, const QString& appPath, bool isUncommon) = 0;

Q_SIGNALS:
    // Any input of dockOrderInputs() changed.
    void dockOrderInputsChanged();
};

} // namespace quaymark
