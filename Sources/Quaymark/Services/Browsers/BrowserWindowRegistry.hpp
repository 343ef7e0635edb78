#pragma once

#include "Models/Browsers/BrowserWindowInventorySnapshot.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

// The identity of one browser window.
struct BrowserWindowKey {
    qint32 ownerPID = 0;
    quint32 windowID = 0;

    bool operator==(const BrowserWindowKey&) const = default;
};

size_t qHash(const BrowserWindowKey& key, size_t seed = 0);

// Remembers each browser's windows in a display order that holds across scans, scans that could
// not read a process, and restarts of the program; and the browser's own window id of each.
// Main thread only.
class BrowserWindowRegistry {
public:
    static constexpr const char* kStorageKey = "Quaymark.browserWindowRegistry.v1";
    // Frames at or below this size (in either direction) are not trusted.
    static constexpr double kTrustedFrameMinimum = 40;

    // The persisted record of one window.
    struct StoredBrowserWindow {
        qint32 ownerPID = 0;
        quint32 windowID = 0;
        QRectF lastFrame;
        std::optional<QString> chromeWindowID;

        BrowserWindowKey key() const { return {ownerPID, windowID}; }
        bool operator==(const StoredBrowserWindow&) const = default;
    };
    using StoredMap = QHash<QString, QList<StoredBrowserWindow>>;

    // Records are kept in the runtime store under storageKey; none: in memory only.
    explicit BrowserWindowRegistry(QuaymarkRuntimeStore* runtime, QString storageKey = QString::fromLatin1(kStorageKey));

    // Merges one application's scan; its windows in display order.
    QList<WindowInfo> apply(const QString& appID, const BrowserWindowInventoryAppSnapshot& snapshot);
    QList<WindowInfo> cachedWindows(const QString& appID) const;
    bool isOnScreen(const QString& appID, const WindowInfo& window) const;
    void recordChromeWindowIDs(const QHash<BrowserWindowKey, QString>& ids, const QString& appID);
    QHash<quint32, QString> chromeWindowIDBySystemWindowID(const QString& appID, const QList<WindowInfo>& windows) const;
    void remove(const QString& appID);
    QList<WindowInfo> remove(const WindowInfo& window, const QString& appID);

    // The stored form: {appID: [{"ownerPID", "windowID", "lastFrame": [[x, y], [w, h]],
    // "chromeWindowID"?}]}. Decoding fails as a whole on any malformed window object.
    static QByteArray encode(const StoredMap& stored);
    static std::optional<StoredMap> decode(const QByteArray& bytes);
    static bool storedWindowIdentitiesEqual(const QList<StoredBrowserWindow>& a, const QList<StoredBrowserWindow>& b);

    const QList<BrowserWindowKey> displayOrder(const QString& appID) const { return m_orderByAppID.value(appID); }

private:
    void updateStoredRecords(QList<StoredBrowserWindow> records, const QString& appID);
    void persist();
    void load();

    QuaymarkRuntimeStore* m_runtime = nullptr;
    QString m_storageKey;
    StoredMap m_storedByAppID;
    QHash<QString, QList<BrowserWindowKey>> m_orderByAppID;
    QHash<QString, QHash<BrowserWindowKey, WindowInfo>> m_windowsByAppID;
    QHash<QString, QSet<BrowserWindowKey>> m_onScreenKeysByAppID;
};

} // namespace quaymark
