#pragma once

#include <QList>
#include <QSet>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class WindowServer;
}

struct ActiveWindowCandidate {
    quint32 id = 0;
    int layer = -1; // -1 when the window list gave none
    bool operator==(const ActiveWindowCandidate&) const = default;
};

namespace ActiveWindowSelectionPolicy {
// The first normal-layer window, front to back, that is one of the given windows.
std::optional<quint32> activeWindowID(const QList<ActiveWindowCandidate>& frontToBackCandidates,
                                      const QSet<quint32>& visibleWindowIDs);
} // namespace ActiveWindowSelectionPolicy

// Which of a set of windows is front-most on screen.
class ActiveWindowService {
public:
    explicit ActiveWindowService(std::shared_ptr<const platform::WindowServer> windowServer);
    // An empty set gives none without asking the window server.
    std::optional<quint32> activeWindowID(const QSet<quint32>& windowIDs) const;

private:
    std::shared_ptr<const platform::WindowServer> m_windowServer;
};

} // namespace quaymark
