#pragma once

#include <QByteArray>
#include <QColor>
#include <QRegion>

#include <optional>

struct xcb_connection_t;

namespace quaymark::testing {

// A test's own client of an X display that looks at what the program's windows show there: the
// root window painted one colour (the desktop behind the windows), a window's bounding shape
// (XShape), and a stand-in compositing manager that only takes the screen's _NET_WM_CM_S<n>
// selection, as a real one announces itself.
class X11CompositingProbe {
public:
    explicit X11CompositingProbe(const QByteArray& display = {});
    ~X11CompositingProbe();
    X11CompositingProbe(const X11CompositingProbe&) = delete;
    X11CompositingProbe& operator=(const X11CompositingProbe&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // The root window's background, cleared so it shows at once.
    void paintRoot(const QColor& color);
    // The window's bounding shape in its own pixels; none when it is not shaped (a rectangle).
    std::optional<QRegion> boundingShape(quint32 window);
    // Takes the compositing manager's selection (true when this client owns it), or gives it up.
    bool takeCompositingSelection();
    void releaseCompositingSelection();

private:
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    int m_screen = 0;
    quint32 m_rootVisual = 0;
    quint32 m_owner = 0;
};

} // namespace quaymark::testing
