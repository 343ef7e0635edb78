#pragma once

#include "Platform/Workspace/OwnWindowCompositing.hpp"

#include <QByteArray>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace quaymark::platform {

// The owner of the display's _NET_WM_CM_S<screen> selection, followed through XFixes on a
// connection of its own (the server tells every change of owner, so nothing is polled); shapes are
// set with XShape on the toolkit's own connection, in order after the window's creation.
class X11OwnWindowCompositing final : public OwnWindowCompositing {
    Q_OBJECT
public:
    // nullptr when no X server answers or it lacks XFixes. Empty display: $DISPLAY. Main thread,
    // beside a toolkit on xcb.
    static std::shared_ptr<X11OwnWindowCompositing> connect(const QByteArray& displayName = {});
    ~X11OwnWindowCompositing() override;

    bool isCompositing() const override { return m_compositing; }
    void setVisibleShape(quint64 window, const std::optional<QRegion>& visible) override;

    // The selection a compositing manager of that screen owns.
    static QByteArray selectionName(int screen);

private:
    X11OwnWindowCompositing(xcb_connection_t* connection, quint32 selection, quint8 firstEvent, bool compositing);
    void readEvents();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_selection = 0;
    quint8 m_firstEvent = 0;
    bool m_compositing = false;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quaymark::platform
