#pragma once

#include "Models/Browsers/BrowserWindowInventoryCandidate.hpp"

#include <QList>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class WindowServer;
struct Space;
struct WindowServerWindow;
} // namespace platform

// Every window of every Space with the window server's own state of each (level, Space kinds,
// tags). There is no private window-server library here: the platform's window server answers,
// and a server without the listing across Spaces makes the list absent, so callers fall back to
// the public listing. Immutable after creation: any thread may call it, several at once.
class WindowPreviewSkyLightWindowAPI {
public:
    explicit WindowPreviewSkyLightWindowAPI(std::shared_ptr<const platform::WindowServer> windowServer);

    // None without Spaces, without the listing across them, or without a window server. The list
    // covers all Spaces; its states are absent when the server gives none.
    std::optional<WindowPreviewWindowList> copyWindowList() const;

    // The Space ids in display order, each once.
    static QList<quint64> uniqueSpaceIDs(const QList<platform::Space>& spaces);
    // A listed window on the normal layer with an owner; none for any other.
    static std::optional<BrowserWindowInventoryCandidate> candidate(const platform::WindowServerWindow& window);

private:
    std::shared_ptr<const platform::WindowServer> m_windowServer;
};

} // namespace quaymark
