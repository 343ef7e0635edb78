#pragma once

#include "Platform/Workspace/ShowDesktop.hpp"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

struct xcb_connection_t;

namespace quaymark::platform {
class X11SharedConnection;
}

namespace quaymark::platform {

// Show desktop on an X11 desktop: the window manager's _NET_SHOWING_DESKTOP, read from the root
// window and changed by the client message the window manager answers. Uses a connection of its
// own, opened on first use, so it works from any thread.
class X11ShowDesktop final : public ShowDesktop {
public:
    // The display to connect to; empty: $DISPLAY.
    explicit X11ShowDesktop(QByteArray displayName = {});
    ~X11ShowDesktop() override;

    // Whether an X server answers at all.
    bool isAvailable() const;

    bool isShowingDesktop() const override;
    std::expected<void, QString> setShowingDesktop(bool showing) override;

    // The 32-byte client message that asks the window manager for the mode (format 32, the
    // flag in the first data word).
    static std::array<std::uint8_t, 32> clientMessage(std::uint32_t root, std::uint32_t showingDesktopAtom, bool showing);

private:
    bool connectLocked() const;
    std::uint32_t atomLocked(const char* name) const;
    bool windowManagerSupportsLocked(std::uint32_t atom) const;

    QByteArray m_displayName;
    mutable std::mutex m_lock;
    mutable std::shared_ptr<X11SharedConnection> m_shared; // the program's shared connection, once asked
    mutable xcb_connection_t* m_connection = nullptr;
    mutable std::uint32_t m_root = 0;
    mutable bool m_failed = false;
};

} // namespace quaymark::platform
