#pragma once

#include "Foundation/Scheduler.hpp"
#include "Services/RuntimeValueSaver.hpp"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

namespace platform {
class Accessibility;
class EventMonitor;
class WindowServer;
class Workspace;
} // namespace platform

// When the user last did something with each browser tab (opened, navigated, stayed on it while
// clicking or scrolling in its page, reloaded it by key, let it finish loading, started or stopped
// its sound, reopened it). A tab is its key: the browser's bundle identifier, "|" or "|private|",
// and its address. Keys of private tabs stay in memory; the others are saved for seven days.
// On disk (and in memory) a key is kept only as the SHA-256 of its text: look-ups hash the same
// way, so the addresses themselves are never stored. Main thread.
class BrowserTabRecentStore : public QObject {
    Q_OBJECT
public:
    static inline const QString privateMarker = QStringLiteral("|private|");
    static inline const QString runtimeKey = QStringLiteral("Quaymark.browserTabUpdatedAt.v3");
    static constexpr Duration gracePeriod = seconds(20);
    static constexpr Duration returnWindow = seconds(600);
    static constexpr Duration dwell = seconds(5);
    static constexpr Duration scrollInterval = seconds(0.5);
    static constexpr Duration saveDelay = seconds(2);
    static constexpr double keptSeconds = 604800; // seven days
    static constexpr int maximumSavedKeys = 1000;
    // A click this far below a window's top edge is in its page, not its tab strip or toolbar.
    static constexpr double contentTopInset = 90;

    struct Dependencies {
        Scheduler* scheduler = nullptr;
        QuaymarkRuntimeStore* runtime = nullptr;
        std::shared_ptr<platform::EventMonitor> eventMonitor;
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::WindowServer> windowServer;
        std::shared_ptr<platform::Accessibility> accessibility; // trust for the reload-key monitor
        // Whether a global point lies on a visible window of this program.
        std::function<bool(QPointF)> isOnOwnWindow;
    };

    explicit BrowserTabRecentStore(Dependencies dependencies, QObject* parent = nullptr);
    ~BrowserTabRecentStore() override;

    // The program's store, once start-up installed one (else null).
    static BrowserTabRecentStore* shared();
    static void installShared(BrowserTabRecentStore* store);

    // None without a bundle identifier or without a non-empty address; an empty identifier is kept.
    static std::optional<QString> key(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& url,
                                      bool isPrivate);
    // The text before the first "|", or the whole key.
    static QString browserPart(const QString& key);
    // The stored form of a key.
    static QString hashed(const QString& key);

    struct FrontmostWindow {
        quint32 id = 0;
        QRectF bounds; // global points, origin top left of the main display
    };
    // The frontmost ordinary on-screen window of the process; none when there is none.
    static std::optional<FrontmostWindow> frontmostWindow(const platform::WindowServer& windowServer, qint32 pid);

    // Every open tab: stable tab identifier -> key.
    void noteOpenTabs(const QHash<QString, QString>& keysByTabID, const QDateTime& at);
    void noteFocusedTabs(const QSet<QString>& keys, const QDateTime& at);
    void noteAudibleTabs(const QSet<QString>& keys, const QDateTime& at);
    void noteReopened(const QString& bundleIdentifier, const QString& url, const QDateTime& at);
    void markUpdated(const QStringList& keys, const QDateTime& at);
    std::optional<QDateTime> updatedAt(const QString& key) const;

    // A pending save is written now (at the program's end); returns when it is on disk.
    void flush();
    bool hasPendingSave() const { return m_saver.isPending(); }
    // Returns once the writes already started are on disk.
    void waitForSaves() { m_saver.waitUntilWritten(); }
    bool hasReloadKeyMonitor() const { return m_reloadKeyMonitor.has_value(); }

private:
    struct Stamp {
        double at = 0; // seconds since 2001-01-01 UTC
        bool isPrivate = false;
    };

    void installReloadKeyMonitorIfTrusted();
    void noteInteraction(bool isScroll);
    void noteReloadShortcut();
    void creditDwellIfReady(const QDateTime& now);
    void scheduleSave();
    std::optional<QByteArray> pruneAndEncode();
    void load();
    QDateTime now() const;

    Dependencies m_deps;
    QDateTime m_launchedAt;
    QSet<QString> m_baselinedBundles;
    QHash<QString, Stamp> m_updatedAtByHash;
    QSet<QString> m_openKeys;
    QHash<QString, QDateTime> m_disappearedAt;
    QHash<QString, QString> m_keyByTabID;
    QHash<QString, QDateTime> m_focusStartByKey;
    QSet<QString> m_pendingDwellKeys;
    std::optional<QSet<QString>> m_audibleKeys;
    std::optional<QDateTime> m_lastContentInteractionAt;
    std::optional<quint64> m_contentInteractionMonitor;
    std::optional<quint64> m_reloadKeyMonitor;
    RuntimeValueSaver m_saver;
};

} // namespace quaymark
