#include "Simulated/SimulatedDesktop.hpp"

#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <algorithm>

namespace quaymark::platform {

namespace {
const QString kSheetRole = QStringLiteral("AXSheet");

SimulatedElement button(const QString& title)
{
    SimulatedElement element;
    element.role = QStringLiteral("AXButton");
    element.title = title;
    element.identifier = title;
    element.actions = {QStringLiteral("AXPress")};
    return element;
}

// The sheet a document application shows before it quits with unsaved changes.
SimulatedElement saveSheet(const QString& documentTitle)
{
    SimulatedElement sheet;
    sheet.role = kSheetRole;
    sheet.description = QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(documentTitle);
    sheet.children = {button(QStringLiteral("Save")), button(QStringLiteral("Don’t Save")), button(QStringLiteral("Cancel"))};
    return sheet;
}
} // namespace

Scheduler& SimulatedDesktop::scheduler()
{
    const auto guard = lock();
    return m_scheduler ? *m_scheduler : *m_ownScheduler;
}

void SimulatedDesktop::setScheduler(Scheduler* scheduler)
{
    const auto guard = lock();
    m_scheduler = scheduler;
}

bool SimulatedDesktop::hasSheet(quint32 windowNumber) const
{
    const auto guard = lock();
    const auto* found = window(windowNumber);
    return found && std::any_of(found->elements.cbegin(), found->elements.cend(),
                                [](const SimulatedElement& element) { return element.role == kSheetRole; });
}

bool SimulatedDesktop::defersQuit(SimulatedApplication& app)
{
    const auto guard = lock();
    const qint32 pid = app.info.pid;
    if (app.asksToSaveOnQuit) {
        // Only a document window has something to save; the front one asks.
        for (auto& window : m_state.windows) {
            if (window.ownerPid != pid || window.layer != 0 || window.isMinimized)
                continue;
            if (!hasSheet(window.number)) {
                window.elements.append(saveSheet(window.title));
                postWindowNotification(window.number, QStringLiteral("AXSheetCreated"));
            }
            return true;
        }
    }
    if (app.quitDelay) {
        if (!m_pendingQuits.contains(pid)) {
            m_pendingQuits.insert(pid);
            const auto launched = app.info.launchDate;
            scheduler().after(*app.quitDelay, this, [this, pid, launched] {
                const auto guard = lock();
                const auto* running = runningApplication(pid);
                if (m_pendingQuits.remove(pid) && running && running->info.launchDate == launched)
                    quit(pid, true);
            });
        }
        return true;
    }
    return false;
}

} // namespace quaymark::platform
