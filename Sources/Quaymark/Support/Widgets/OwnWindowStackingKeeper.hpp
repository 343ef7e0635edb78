#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace quaymark {

// Keeps the program's own unmanaged X11 windows (the panel, its drawers, the edge strips, their
// menus) above every other window in the X server's stacking order, where they place themselves
// past the window manager (OwnWindowPlacement). wlroots' X window manager raises an X11 window it
// activates above all others in X's order, while the compositor still draws the panel on top: X
// would then hand the pointer over the panel to the window beneath. The keeper follows the
// stacking of the root's children (ConfigureNotify, MapNotify) and, once a turn of the event loop,
// puts its windows back on top, in their own order, when another window came above one of them.
// Main thread; nothing runs while no other window changes.
class OwnWindowStackingKeeper final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Installed on the application's own X connection; does nothing off X11.
    explicit OwnWindowStackingKeeper(QObject* parent = nullptr);
    ~OwnWindowStackingKeeper() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Restacks now when another window is above one of the program's; whether it restacked.
    bool restackIfCovered();

private:
    void* m_connection = nullptr;
    quint32 m_root = 0;
    bool m_queued = false;
};

} // namespace quaymark
