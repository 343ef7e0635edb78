#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/NotificationCenter.hpp"

namespace quaymark {

SettingsDrawerRecentUseTracker::SettingsDrawerRecentUseTracker(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_store(m_dependencies.runtimeStore)
{
    NotificationCenter& notifications = m_dependencies.notifications ? *m_dependencies.notifications : NotificationCenter::shared();
    notifications.observe(SettingsDrawerController::didShowNotification, this, [this](const Notification&) { drawerDidShow(); });
    notifications.observe(SettingsDrawerController::didCloseNotification, this, [this](const Notification&) { drawerDidClose(); });
}

QDateTime SettingsDrawerRecentUseTracker::now() const
{
    return (m_dependencies.clock ? *m_dependencies.clock : static_cast<const Clock&>(SystemClock::shared())).now();
}

QString SettingsDrawerRecentUseTracker::storedText() const
{
    if (!m_dependencies.runtimeStore)
        return m_ownText;
    if (!m_store)
        return {};
    const std::optional<QByteArray> bytes = m_store->data(SettingsDrawerRecentUseStore::key);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

void SettingsDrawerRecentUseTracker::store(const QList<SettingsDrawerRecentUseEntry>& entries)
{
    const QString text = SettingsDrawerRecentUseStore::text(entries);
    if (!m_dependencies.runtimeStore)
        m_ownText = text;
    else if (m_store)
        m_store->setData(text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8()), SettingsDrawerRecentUseStore::key);
}

QList<SettingsDrawerRecentUseEntry> SettingsDrawerRecentUseTracker::currentEntries() const
{
    return SettingsDrawerRecentUseStore::entries(storedText());
}

void SettingsDrawerRecentUseTracker::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    Q_EMIT changed();
}

void SettingsDrawerRecentUseTracker::takeSnapshotIfInactive()
{
    if (m_session.isActive)
        return;
    m_session.entries = currentEntries();
    m_session.isActive = true;
}

void SettingsDrawerRecentUseTracker::remember(const QString& itemID)
{
    takeSnapshotIfInactive();
    const QList<SettingsDrawerRecentUseEntry> before = currentEntries();
    const QList<SettingsDrawerRecentUseEntry> after = SettingsDrawerRecentUseStore::remembering(itemID, before, now());
    if (after == before)
        return;
    store(after);
    Q_EMIT changed();
}

SettingsDrawerRecentUseOverview SettingsDrawerRecentUseTracker::overview(const QSet<QString>& validItemIDs) const
{
    return SettingsDrawerRecentUsePolicy::overview(m_session.entries ? *m_session.entries : currentEntries(), validItemIDs,
                                                   m_expanded, now());
}

void SettingsDrawerRecentUseTracker::drawerDidShow()
{
    // Tiles gone from the catalogue leave the stored history (only when the catalogue is known:
    // an unknown one would empty it).
    if (m_dependencies.validItemIDs)
        if (const std::optional<QSet<QString>> valid = m_dependencies.validItemIDs()) {
            const QList<SettingsDrawerRecentUseEntry> history = currentEntries();
            const QList<SettingsDrawerRecentUseEntry> kept = SettingsDrawerRecentUseStore::validEntries(history, *valid);
            if (kept != history)
                store(kept);
        }
    takeSnapshotIfInactive();
    m_expanded = false;
    Q_EMIT changed();
}

void SettingsDrawerRecentUseTracker::drawerDidClose()
{
    m_session.isActive = false;
    Q_EMIT changed();
}

} // namespace quaymark
