#pragma once

#include "Platform/Workspace/OpenCommand.hpp"

#include <QList>

namespace quaymark::platform {

class SimulatedDesktop;

// "open" on the simulated desktop: "-a <bundle>" launches the installed application at that path
// (or brings a running one forward), "-F" without the windows it would restore. An unknown
// application or option makes the command fail after it started, as the real one does.
class SimulatedOpenCommand final : public OpenCommand {
public:
    explicit SimulatedOpenCommand(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    QCoro::Task<bool> start(QStringList arguments, Duration timeout) override;

    // Argument lists seen so far, for tests that check what was asked.
    QList<QStringList> invocations() const;
    // A machine without the command: every start fails.
    void setAvailable(bool available);

private:
    SimulatedDesktop& m_desktop;
    QList<QStringList> m_invocations;
    bool m_available = true;
};

} // namespace quaymark::platform
