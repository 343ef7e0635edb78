#pragma once

#include <QtGlobal>

#if QUAYMARK_HAS_XCB
#include <xcb/xcb.h>

namespace quaymark {

// The toolkit's own X connection and its first screen's root window; no connection where the
// toolkit runs on no X server.
struct ToolkitX11Root {
    xcb_connection_t* connection = nullptr;
    quint32 root = 0;

    static ToolkitX11Root find();
    // Adds `mask` to the events this connection selects on the root, keeping the toolkit's own.
    void addEvents(uint32_t mask) const;
};

} // namespace quaymark
#endif
