#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Browsers/BrowserOpenTab.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconCapture.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconSource.hpp"
#include "Services/RuntimeValueSaver.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class BrowserTabRecentStore;
class QuaymarkRuntimeStore;

namespace platform {
class Workspace;
}

// The browser tabs the user closed, newest first, inferred from successive inventories of open
// tabs; kept in the runtime store and reopened on request. Main thread.
class BrowserClosedTabStore : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 200;
    static inline const QString runtimeKey = QStringLiteral("Quaymark.browserClosedTabs.v1");
    static constexpr Duration saveDelay = seconds(2);
    static constexpr Duration reopenedTitleLifetime = seconds(60);
    static constexpr const char* logCategory = "BrowserClosedTabs";

    struct Entry {
        QString url;
        QString title;
        QString bundleIdentifier;
        QDateTime closedAt; // when the inventory that noticed the closure was taken
        const QString& id() const { return url; }
        bool operator==(const Entry&) const = default;
    };
    using OpenTab = BrowserOpenTab;

    // The favicon of a closed tab, for the tab-preview cache.
    using FaviconCapture = BrowserTabFaviconCapture;

    struct Dependencies {
        Scheduler* scheduler = nullptr;
        QuaymarkRuntimeStore* runtime = nullptr;
        std::shared_ptr<platform::Workspace> workspace;
        BrowserTabRecentStore* recentStore = nullptr;
        // Hands the favicons of closed tabs to the tab-preview cache; not waited for.
        std::function<void(QList<FaviconCapture>)> storeFavicons;
        // A debug line: each complete read of a browser that holds fewer tabs than the one before,
        // both reads and what was recorded closed; none: nothing is said.
        std::function<void(const QString&)> log;
    };

    explicit BrowserClosedTabStore(Dependencies dependencies, QObject* parent = nullptr);
    ~BrowserClosedTabStore() override;

    // The program's store, once start-up installed one (else null).
    static BrowserClosedTabStore* shared();
    static void installShared(BrowserClosedTabStore* store);

    const QList<Entry>& entries() const { return m_entries; }
    const std::optional<QUuid>& expandedShortcutID() const { return m_expandedShortcutID; }
    void setExpandedShortcutID(const std::optional<QUuid>& id);

    // One inventory of the open, non-private tabs of every tracked browser, with the browsers
    // whose tabs were all read. A browser that was not read in full is left out of the
    // comparison, and its last complete inventory stays the one the next is compared with. A tab
    // whose address that read did not find comes with an empty one: it counts as open (a tab
    // whose address was read before is not taken for closed when a read misses it), and is
    // never listed.
    void noteOpenTabs(const QList<OpenTab>& tabs, const QSet<QString>& completeBundles, const QDateTime& at);
    // Whether a complete inventory of the browser is known: only a tab gone since then is listed.
    bool comparesBrowser(const QString& bundleIdentifier) const
    {
        return m_previousByBundle && m_previousByBundle->contains(bundleIdentifier);
    }
    void reopen(const Entry& entry);
    QString displayTitle(const QString& title, const std::optional<QString>& url) const;

    // Lower case, without surrounding white space, an "https://" or "http://" prefix, a leading
    // "www." and trailing slashes.
    static QString comparable(const QString& url);
    static QByteArray encode(const QList<Entry>& entries);
    // All or nothing.
    static std::optional<QList<Entry>> decode(const QByteArray& bytes);

    // A pending save is written now (at the program's end); returns when it is on disk.
    void flush();
    bool hasPendingSave() const { return m_saver.isPending(); }
    // Returns once the writes already started are on disk.
    void waitForSaves() { m_saver.waitUntilWritten(); }

Q_SIGNALS:
    void entriesChanged();
    void expandedShortcutIDChanged();

private:
    struct RememberedTitle {
        QString title;
        QDateTime at;
    };
    QDateTime now() const;
    void publish(QList<Entry> entries);
    static QCoro::Task<void> open(std::shared_ptr<platform::Workspace> workspace, QUrl url, QString bundleIdentifier);

    Dependencies m_deps;
    QList<Entry> m_entries;
    QHash<QString, RememberedTitle> m_reopenedTitles;
    std::optional<QUuid> m_expandedShortcutID;
    std::optional<QHash<QString, QList<OpenTab>>> m_previousByBundle;
    RuntimeValueSaver m_saver;
};

} // namespace quaymark
