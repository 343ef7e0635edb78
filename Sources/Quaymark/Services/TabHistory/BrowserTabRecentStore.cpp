#include "Services/TabHistory/BrowserTabRecentStore.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace browser_tab_recent_store_detail {

constexpr double recentStoreReferenceDateUnixSeconds = 978307200;

double recentStoreReferenceSeconds(const QDateTime& at)
{
    return double(at.toMSecsSinceEpoch()) / 1000.0 - recentStoreReferenceDateUnixSeconds;
}

QDateTime recentStoreFromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + recentStoreReferenceDateUnixSeconds) * 1000.0)), Qt::UTC);
}

constexpr quint16 recentStoreReloadKeyCode = 15; // R
constexpr quint16 recentStoreF5KeyCode = 96;

bool recentStoreIsReloadShortcut(const platform::GlobalEvent& event)
{
    using namespace platform::ModifierFlag;
    if (event.type != platform::GlobalEventType::KeyDown || event.isRepeat)
        return false;
    const quint64 flags = event.modifierFlags;
    if (event.keyCode == recentStoreReloadKeyCode)
        return (flags & Command) && !(flags & Control) && !(flags & Option);
    if (event.keyCode == recentStoreF5KeyCode)
        return !(flags & (Shift | Control | Option | Command));
    return false;
}

BrowserTabRecentStore*& recentStoreSharedInstance()
{
    static BrowserTabRecentStore* store = nullptr;
    return store;
}

} // namespace browser_tab_recent_store_detail

using namespace browser_tab_recent_store_detail;

BrowserTabRecentStore::BrowserTabRecentStore(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_saver(*m_deps.scheduler, m_deps.runtime, runtimeKey, saveDelay, this, [this] { return pruneAndEncode(); })
{
    m_launchedAt = now();
    load();
    if (m_deps.eventMonitor) {
        const quint64 mask = platform::eventMask(platform::GlobalEventType::LeftMouseDown)
                             | platform::eventMask(platform::GlobalEventType::ScrollWheel);
        m_contentInteractionMonitor = m_deps.eventMonitor->addGlobalMonitor(mask, [this](const platform::GlobalEvent& event) {
            noteInteraction(event.type == platform::GlobalEventType::ScrollWheel);
        });
    }
    installReloadKeyMonitorIfTrusted();
}

BrowserTabRecentStore::~BrowserTabRecentStore()
{
    if (recentStoreSharedInstance() == this)
        recentStoreSharedInstance() = nullptr;
    if (m_deps.eventMonitor) {
        if (m_contentInteractionMonitor)
            m_deps.eventMonitor->removeMonitor(*m_contentInteractionMonitor);
        if (m_reloadKeyMonitor)
            m_deps.eventMonitor->removeMonitor(*m_reloadKeyMonitor);
    }
}

BrowserTabRecentStore* BrowserTabRecentStore::shared()
{
    return recentStoreSharedInstance();
}

void BrowserTabRecentStore::installShared(BrowserTabRecentStore* store)
{
    recentStoreSharedInstance() = store;
}

QDateTime BrowserTabRecentStore::now() const
{
    return m_deps.scheduler->clock().now();
}

std::optional<QString> BrowserTabRecentStore::key(const std::optional<QString>& bundleIdentifier,
                                                  const std::optional<QString>& url, bool isPrivate)
{
    if (!bundleIdentifier || !url || url->isEmpty())
        return std::nullopt;
    return *bundleIdentifier + (isPrivate ? privateMarker : QStringLiteral("|")) + *url;
}

QString BrowserTabRecentStore::browserPart(const QString& key)
{
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    return bar < 0 ? key : key.left(bar);
}

QString BrowserTabRecentStore::hashed(const QString& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<BrowserTabRecentStore::FrontmostWindow>
BrowserTabRecentStore::frontmostWindow(const platform::WindowServer& windowServer, qint32 pid)
{
    const auto list = windowServer.windowList(platform::WindowListOption::OnScreenOnly
                                              | platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return std::nullopt;
    for (const platform::WindowServerWindow& window : *list) {
        if (window.ownerPid != pid || window.layer != 0 || window.number == 0 || !window.bounds.isValid())
            continue;
        return FrontmostWindow{window.number, window.bounds};
    }
    return std::nullopt;
}

void BrowserTabRecentStore::markUpdated(const QStringList& keys, const QDateTime& at)
{
    if (keys.isEmpty())
        return;
    const double stamp = recentStoreReferenceSeconds(at);
    for (const QString& k : keys)
        m_updatedAtByHash.insert(hashed(k), Stamp{stamp, k.contains(privateMarker)});
    scheduleSave();
}

std::optional<QDateTime> BrowserTabRecentStore::updatedAt(const QString& key) const
{
    const auto found = m_updatedAtByHash.constFind(hashed(key));
    if (found == m_updatedAtByHash.constEnd())
        return std::nullopt;
    return recentStoreFromReferenceSeconds(found->at);
}

void BrowserTabRecentStore::noteOpenTabs(const QHash<QString, QString>& keysByTabID, const QDateTime& at)
{
    QSet<QString> current;
    for (auto it = keysByTabID.cbegin(); it != keysByTabID.cend(); ++it)
        current.insert(it.value());
    const bool pastGrace = m_launchedAt.msecsTo(at) >= gracePeriod.count();

    QSet<QString> navigated;
    for (auto it = keysByTabID.cbegin(); it != keysByTabID.cend(); ++it) {
        const auto before = m_keyByTabID.constFind(it.key());
        if (before != m_keyByTabID.constEnd() && *before != it.value())
            navigated.insert(it.value());
    }
    m_keyByTabID = keysByTabID;

    QSet<QString> seenBrowsers;
    QStringList marked;
    for (const QString& k : std::as_const(current)) {
        const QString browser = browserPart(k);
        seenBrowsers.insert(browser);
        bool counts = false;
        if (!m_openKeys.contains(k)) {
            const auto gone = m_disappearedAt.constFind(k);
            const bool returnedSoon = gone != m_disappearedAt.constEnd() && gone->msecsTo(at) < returnWindow.count();
            counts = returnedSoon ? navigated.contains(k) && pastGrace : pastGrace;
        } else {
            counts = navigated.contains(k) && pastGrace;
        }
        if (counts && m_baselinedBundles.contains(browser))
            marked.append(k);
    }
    m_baselinedBundles |= seenBrowsers;

    for (const QString& k : std::as_const(m_openKeys)) {
        if (!current.contains(k))
            m_disappearedAt.insert(k, at);
    }
    m_disappearedAt.removeIf([&](const auto& entry) {
        return current.contains(entry.key()) || entry.value().msecsTo(at) >= returnWindow.count();
    });

    m_openKeys = std::move(current);
    markUpdated(marked, at);
}

void BrowserTabRecentStore::noteFocusedTabs(const QSet<QString>& keys, const QDateTime& at)
{
    if (!keys.isEmpty())
        installReloadKeyMonitorIfTrusted();
    m_focusStartByKey.removeIf([&](const auto& entry) { return !keys.contains(entry.key()); });
    m_pendingDwellKeys.intersect(keys);
    for (const QString& k : keys) {
        if (m_focusStartByKey.contains(k))
            continue;
        m_focusStartByKey.insert(k, at);
        m_pendingDwellKeys.insert(k);
        // Not cancelled: a stale wait finds another focus start and does nothing.
        m_deps.scheduler->after(dwell, this, [this, k, at] {
            const auto start = m_focusStartByKey.constFind(k);
            if (start != m_focusStartByKey.constEnd() && *start == at)
                creditDwellIfReady(now());
        });
    }
}

void BrowserTabRecentStore::creditDwellIfReady(const QDateTime& at)
{
    if (!m_lastContentInteractionAt)
        return;
    QStringList ready;
    for (const QString& k : std::as_const(m_pendingDwellKeys)) {
        const auto start = m_focusStartByKey.constFind(k);
        if (start == m_focusStartByKey.constEnd())
            continue;
        if (*start <= *m_lastContentInteractionAt && start->msecsTo(at) >= dwell.count())
            ready.append(k);
    }
    if (ready.isEmpty())
        return;
    for (const QString& k : std::as_const(ready))
        m_pendingDwellKeys.remove(k);
    markUpdated(ready, at);
}

void BrowserTabRecentStore::noteInteraction(bool isScroll)
{
    if (m_pendingDwellKeys.isEmpty())
        return;
    const QDateTime at = now();
    if (isScroll && m_lastContentInteractionAt && m_lastContentInteractionAt->msecsTo(at) < scrollInterval.count())
        return;
    if (!m_deps.eventMonitor || !m_deps.workspace || !m_deps.windowServer)
        return;
    const std::optional<QPointF> pointer = m_deps.eventMonitor->currentPointerLocation();
    if (!pointer)
        return;
    if (m_deps.isOnOwnWindow && m_deps.isOnOwnWindow(*pointer))
        return;
    const auto front = m_deps.workspace->frontmostApplication();
    if (!front)
        return;
    const auto window = frontmostWindow(*m_deps.windowServer, front->pid);
    if (!window)
        return;
    if (!window->bounds.contains(*pointer) || pointer->y() - window->bounds.top() <= contentTopInset)
        return;
    m_lastContentInteractionAt = at;
    creditDwellIfReady(at);
}

void BrowserTabRecentStore::installReloadKeyMonitorIfTrusted()
{
    if (m_reloadKeyMonitor || !m_deps.eventMonitor || !m_deps.accessibility || !m_deps.accessibility->isProcessTrusted())
        return;
    // Only the key code, the modifiers and the repeat mark are looked at; nothing is kept or logged.
    m_reloadKeyMonitor = m_deps.eventMonitor->addGlobalMonitor(
        platform::eventMask(platform::GlobalEventType::KeyDown), [this](const platform::GlobalEvent& event) {
            if (recentStoreIsReloadShortcut(event))
                noteReloadShortcut();
        });
}

void BrowserTabRecentStore::noteReloadShortcut()
{
    if (!m_deps.workspace)
        return;
    const auto front = m_deps.workspace->frontmostApplication();
    if (!front || front->bundleIdentifier.isEmpty())
        return;
    QStringList keys;
    for (auto it = m_focusStartByKey.cbegin(); it != m_focusStartByKey.cend(); ++it) {
        if (browserPart(it.key()) == front->bundleIdentifier)
            keys.append(it.key());
    }
    markUpdated(keys, now());
}

void BrowserTabRecentStore::noteAudibleTabs(const QSet<QString>& keys, const QDateTime& at)
{
    QSet<QString> changed;
    if (!m_audibleKeys) {
        changed = keys;
    } else {
        changed = (keys - *m_audibleKeys) | (*m_audibleKeys - keys);
    }
    m_audibleKeys = keys;
    markUpdated(QStringList(changed.cbegin(), changed.cend()), at);
}

void BrowserTabRecentStore::noteReopened(const QString& bundleIdentifier, const QString& url, const QDateTime& at)
{
    if (url.isEmpty())
        return;
    markUpdated({bundleIdentifier + QStringLiteral("|") + url}, at);
}

void BrowserTabRecentStore::scheduleSave()
{
    m_saver.schedule();
}

std::optional<QByteArray> BrowserTabRecentStore::pruneAndEncode()
{
    const double cutoff = recentStoreReferenceSeconds(now()) - keptSeconds;
    m_updatedAtByHash.removeIf([&](const auto& entry) { return entry.value().at < cutoff; });
    if (m_updatedAtByHash.size() > maximumSavedKeys) {
        QList<std::pair<QString, double>> byTime;
        byTime.reserve(m_updatedAtByHash.size());
        for (auto it = m_updatedAtByHash.cbegin(); it != m_updatedAtByHash.cend(); ++it)
            byTime.append({it.key(), it->at});
        std::stable_sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (qsizetype i = maximumSavedKeys; i < byTime.size(); ++i)
            m_updatedAtByHash.remove(byTime[i].first);
    }
    QJsonObject object;
    for (auto it = m_updatedAtByHash.cbegin(); it != m_updatedAtByHash.cend(); ++it) {
        if (!it->isPrivate)
            object.insert(it.key(), it->at);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void BrowserTabRecentStore::load()
{
    if (!m_deps.runtime)
        return;
    const std::optional<QByteArray> bytes = m_deps.runtime->data(runtimeKey);
    if (!bytes)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    QHash<QString, Stamp> loaded;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble())
            return;
        loaded.insert(it.key(), Stamp{it.value().toDouble(), false});
    }
    m_updatedAtByHash = std::move(loaded);
}

void BrowserTabRecentStore::flush()
{
    m_saver.flush();
}

} // namespace quaymark
