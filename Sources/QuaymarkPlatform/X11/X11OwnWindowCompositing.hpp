#pragma once

#include "Platform/Workspace/OwnWindowCompositing.hpp"

#include <QByteArray>

#include <memory>

#include <xcb/xcb.h>

namespace quaymark::platform {

class X11SharedConnection;

// The owner of the display's _NET_WM_CM_S<screen> selection, followed through XFixes on the
// program's shared connection (the server tells every change of owner, so nothing is polled); shapes are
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
    X11OwnWindowCompositing(std::shared_ptr<X11SharedConnection> connection, quint32 selection, quint8 firstEvent, bool compositing);
    void handleEvent(const xcb_generic_event_t& event);

    std::shared_ptr<X11SharedConnection> m_shared;
    int m_handler = 0;
    quint32 m_selection = 0;
    quint8 m_firstEvent = 0;
    bool m_compositing = false;
};

} // namespace quaymark::platform
