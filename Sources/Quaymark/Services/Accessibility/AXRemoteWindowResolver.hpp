#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/AccessibilityWindowDetails.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
}

// Finds the accessibility elements of windows an application's own window list leaves out (those
// on Spaces not shown) by probing its element identifiers 0...8191 through remote tokens. A
// per-process cursor lets successive searches for the same missing windows go on where the last
// one stopped. Synchronous; any thread may call it, several at once (the cursors have a lock of
// their own, never held while probing).
class AXRemoteWindowResolver {
public:
    static constexpr quint64 elementIDCount = 8192;
    static constexpr Duration probeTimeout = Duration(50);

    // Polled before every probe: true ends the search.
    using CancellationCheck = std::function<bool()>;
    // The seam other services ask for a window's element: pid, window number, time budget.
    using ElementLookup = std::function<std::optional<platform::AccessibilityElement>(qint32, quint32, Duration)>;

    struct DiscoveryCursor {
        QSet<quint32> candidateWindowIDs;
        quint64 nextElementID = 0;
        bool operator==(const DiscoveryCursor&) const = default;
    };

    // The clock's monotonic time bounds every search.
    AXRemoteWindowResolver(std::shared_ptr<platform::Accessibility> accessibility, const Clock& clock);

    // The standard window element of the window, searched from identifier 0 within the budget;
    // leaves the cursors alone.
    std::optional<platform::AccessibilityElement> element(qint32 pid, quint32 windowID, Duration timeBudget,
                                                          const CancellationCheck& isCancelled = {}) const;
    // The details of the candidate windows found within the budget, in the order found.
    QList<AccessibilityWindowDetails> discover(qint32 pid, const QSet<quint32>& candidateWindowIDs, Duration timeBudget,
                                               const CancellationCheck& isCancelled = {});

    std::optional<DiscoveryCursor> cursor(qint32 pid) const;
    // element() of a shared resolver as a plain function (none when there is no resolver).
    static ElementLookup elementLookup(std::shared_ptr<const AXRemoteWindowResolver> resolver);

private:
    struct Probe {
        platform::AccessibilityElement element;
        quint32 windowID = 0;
    };
    std::optional<Probe> probe(qint32 pid, quint64 elementID) const;
    AccessibilityWindowDetails details(const Probe& found) const;
    std::pair<quint64, QSet<quint32>> discoveryStart(qint32 pid, const QSet<quint32>& candidateWindowIDs);
    void storeDiscoveryProgress(qint32 pid, const QSet<quint32>& candidateWindowIDs, quint64 nextElementID);

    std::shared_ptr<platform::Accessibility> m_accessibility;
    const Clock& m_clock;
    bool m_hasRemoteTokens = false; // looked up once
    mutable QMutex m_cursorLock;
    QHash<qint32, DiscoveryCursor> m_discoveryCursors;
};

} // namespace quaymark
