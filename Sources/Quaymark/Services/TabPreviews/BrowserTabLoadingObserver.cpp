#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"

#include <QPointer>

namespace quaymark {

BrowserTabLoadingObserver::BrowserTabLoadingObserver(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

QString BrowserTabLoadingObserver::tabKey(const QString& targetID)
{
    const qsizetype colon = targetID.indexOf(QLatin1Char(':'));
    return colon < 0 ? targetID : targetID.mid(colon + 1);
}

void BrowserTabLoadingObserver::setScannedLoadingTabIDs(QSet<QString> tabKeys)
{
    m_scannedLoadingTabIDs = std::move(tabKeys);
    publish();
}

void BrowserTabLoadingObserver::markReloading(const QString& targetID)
{
    const QString key = tabKey(targetID);
    const quint64 at = ++m_lastMark;
    m_clickedAt.insert(key, at);
    publish();
    const QPointer<BrowserTabLoadingObserver> self(this);
    // The context is the observer: a task of an observer gone is dropped.
    m_scheduler.after(reloadMarkDuration, this, [self, key, at] {
        if (!self)
            return;
        const auto mark = self->m_clickedAt.constFind(key);
        // A newer mark of the same tab stays.
        if (mark == self->m_clickedAt.cend() || *mark != at)
            return;
        self->m_clickedAt.remove(key);
        self->publish();
    });
}

bool BrowserTabLoadingObserver::isLoading(const std::optional<QString>& targetID) const
{
    return targetID && m_loadingTabIDs.contains(tabKey(*targetID));
}

void BrowserTabLoadingObserver::publish()
{
    QSet<QString> next = m_scannedLoadingTabIDs;
    for (auto it = m_clickedAt.cbegin(); it != m_clickedAt.cend(); ++it)
        next.insert(it.key());
    if (next == m_loadingTabIDs)
        return;
    m_loadingTabIDs = std::move(next);
    Q_EMIT loadingTabIDsChanged();
}

} // namespace quaymark
