#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// Which browser tabs count as loading: those the central state reports loading, united with those
// the user asked to reload in the last 2.5 s. Tabs are named by their tab key (the text after the
// first colon of a preview target's identifier). One per program; main thread.
class BrowserTabLoadingObserver final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration reloadMarkDuration = Duration(2500);

    explicit BrowserTabLoadingObserver(Scheduler& scheduler, QObject* parent = nullptr);

    // The scheduler its marks expire on (the program's).
    Scheduler& scheduler() const { return m_scheduler; }

    // The text after the first colon, or the whole identifier when it holds none.
    static QString tabKey(const QString& targetID);

    const QSet<QString>& loadingTabIDs() const { return m_loadingTabIDs; }
    // The central state's latest set of loading tab keys.
    void setScannedLoadingTabIDs(QSet<QString> tabKeys);
    // The tab counts as loading from now for 2.5 s; a newer mark of the same tab starts again.
    void markReloading(const QString& targetID);
    bool isLoading(const std::optional<QString>& targetID) const;
    // Tab keys with a reload mark still in force.
    QList<QString> markedTabKeys() const { return m_clickedAt.keys(); }

Q_SIGNALS:
    void loadingTabIDsChanged();

private:
    void publish();

    Scheduler& m_scheduler;
    QSet<QString> m_loadingTabIDs;
    QSet<QString> m_scannedLoadingTabIDs;
    // Each mark's number: an expiry removes only its own mark, never a newer one.
    QHash<QString, quint64> m_clickedAt;
    quint64 m_lastMark = 0;
};

} // namespace quaymark
