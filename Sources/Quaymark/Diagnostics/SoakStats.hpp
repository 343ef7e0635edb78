#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace quaymark {

// What the C heap of this process holds now (mallinfo2).
struct HeapFigures {
    qint64 inUseBytes = 0;  // handed out and not yet freed
    qint64 heldBytes = 0;   // taken from the system, in use or free
    qint64 mappedBytes = 0; // of which in blocks mapped one by one
};

// Logs the heap figures to the diagnostics at a fixed interval, for a long run (scripts/soak) to
// tell memory held from memory lost. Started only when QUAYMARK_SOAK_STATS is set.
class SoakStats : public QObject {
public:
    static constexpr const char* environmentVariable = "QUAYMARK_SOAK_STATS";
    static constexpr std::chrono::seconds defaultInterval{30};

    static HeapFigures heap();
    static QString line(const HeapFigures& figures);
    // None unless the variable is set; its value, when a number, is the interval in seconds.
    static std::unique_ptr<SoakStats> fromEnvironment();

    explicit SoakStats(std::chrono::milliseconds interval);

private:
    QTimer m_timer;
};

} // namespace quaymark
