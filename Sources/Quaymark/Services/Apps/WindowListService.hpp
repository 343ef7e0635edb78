#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/AccessibilityWindowDetails.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>

namespace quaymark {

class AccessibilityService;

namespace platform {
class WindowServer;
class Workspace;
} // namespace platform

// The real, user-facing windows of each process right now, front to back, with cleaned titles: the
// window server's on-screen list, filtered by accessibility's standard windows, titled from
// accessibility where the window server gives no title. Not thread-safe: one caller at a time.
class WindowListService {
public:
    // How long a title read from accessibility is reused.
    static constexpr Duration accessibilityTitleCacheDuration = seconds(2);
    // Windows this small or smaller in either direction are not document windows.
    static constexpr double minimumWindowSide = 40.0;

    struct Dependencies {
        std::shared_ptr<platform::WindowServer> windowServer;
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<AccessibilityService> accessibility;
        const Clock* clock = &SystemClock::shared();
    };

    explicit WindowListService(Dependencies dependencies);

    // Only processes with at least one visible window have a key.
    QHash<qint32, QList<WindowInfo>> windowsByPID(const QSet<qint32>& excluding);
    void clearTitleCache(qint32 pid);

    struct RawWindowInfo {
        quint32 id = 0;
        qint32 ownerPID = 0;
        QString ownerName;
        std::optional<QString> bundleIdentifier;
        QString title;
        QString systemTitle;
        bool needsAccessibilityTitle = false;
        QRectF frame;
        bool operator==(const RawWindowInfo&) const = default;
    };
    // Which of one process's records remain, given its accessibility windows (none: not readable).
    static QSet<quint32> visibleWindowIDs(const QList<RawWindowInfo>& records,
                                          const std::optional<QList<AccessibilityWindowDetails>>& accessibilityWindows);

private:
    struct CacheKey {
        qint32 pid = 0;
        quint32 windowID = 0;
        bool operator==(const CacheKey&) const = default;
    };
    friend size_t qHash(const CacheKey& key, size_t seed) { return qHashMulti(seed, key.pid, key.windowID); }
    struct CacheEntry {
        QString title;
        Duration updatedAt;
    };

    // One process's last answer: it holds while the window server lists that process's windows as
    // they were, so a refresh reads accessibility only for the processes whose windows changed.
    struct ProcessAnswer {
        QList<RawWindowInfo> records;
        QList<WindowInfo> windows;
        QList<AccessibilityWindowDetails> details; // accessibility's answer, as read
        Duration readAt;
        // Where accessibility can tell, its answers as of the read: any other value may answer anew.
        std::optional<quint64> generation;
        bool trusted = false;
        bool answered = false; // accessibility listed the process's windows
        bool titledFromAccessibility = false; // a title came from accessibility: kept no longer than it is
    };

    Dependencies m_deps;
    QHash<CacheKey, CacheEntry> m_accessibilityTitleCache;
    QHash<qint32, ProcessAnswer> m_processAnswers; // only processes with windows listed now

public:
    // Processes whose accessibility windows the last call read (the others reused their answer).
    const QSet<qint32>& lastReadProcesses() const { return m_lastRead; }

private:
    QSet<qint32> m_lastRead;
};

} // namespace quaymark
